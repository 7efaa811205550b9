#include "ConvertFiles.h"

#include "ConsoleText.h"
#include "FailureText.h"
#include "FileNames.h"
#include "Interruption.h"
#include "base/ErrorCodes.h"
#include "base/PathSeparators.h"
#include "rules/RecordRules.h"
#include "TerminalProgress.h"
#include "run/UserMessages.h"

#include <optional>
#include <string>

NativeString CompletionLine(const NativeString& writtenPath)
{
    return CompletionText(PrintableName(NameAfterLastSeparator(writtenPath)));
}

TaskOutcome ConvertedOutcome(const NativeString& writtenPath, const ConversionResult& result,
                             const NativeString& keptIn)
{
    TaskOutcome outcome(CompletionLine(writtenPath));
    if (result.endMarkOffset && result.bytesAfterEndMark > 0) {
        const std::string after = std::to_string(result.bytesAfterEndMark);
        outcome.notes.push_back(FromUtf8("warning: the text ends at the end mark (0x1A) at byte " +
                                         std::to_string(*result.endMarkOffset) + "; the " + after +
                                         (result.bytesAfterEndMark == 1 ? " byte" : " bytes") +
                                         " after it were left out (they stay in ") +
                                PrintableName(keptIn) + NATIVE_TEXT(")"));
    }
    return outcome;
}

namespace {

// "amconv: interrupted by SIGTERM", or with the file whose run it stopped and where its original is.
int ReportInterruption(const NativeString& path = NativeString(), const FileFailure* failure = nullptr)
{
    NativeString line = NATIVE_TEXT("amconv: ");
    if (!path.empty())
        line += PrintableName(path) + NATIVE_TEXT(": ");
    line += NATIVE_TEXT("interrupted by ") + InterruptionName() + NATIVE_TEXT(".");
    if (failure != nullptr)
        line += WhereTheOriginalIs(*failure);
    WriteText(StandardStream::Error, line + LineBreak);
    return InterruptionStatus();
}

}  // namespace

int RunFileTasks(const std::vector<FileTask>& tasks)
{
    const bool showProgress = IsTerminal(StandardStream::Error);
    ResultOutput results;
    int status = 0;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        // An interruption ends the batch: no file after it is touched.
        if (InterruptionStatus() != 0)
            return ReportInterruption();
        const FileTask& task = tasks[i];
        std::optional<FileFailure> failure;
        TaskOutcome outcome;
        {
            TerminalProgress progress(showProgress, tasks.size() > 1 ? i + 1 : 0, tasks.size());
            failure = FailureOf([&] { outcome = task.work(progress); });
        }  // the bar is cleared here, before the result lines
        if (failure && failure->code == CancelledCode && InterruptionStatus() != 0)
            return ReportInterruption(task.name, &*failure);
        if (failure) {
            WriteText(StandardStream::Error, FailureLine(task.name, *failure) + LineBreak);
            status = 1;
            continue;
        }
        for (const NativeString& note : outcome.notes)
            WriteText(StandardStream::Error,
                      NATIVE_TEXT("amconv: ") + PrintableName(task.name) + NATIVE_TEXT(": ") + note + LineBreak);
        if (!outcome.resultLine.empty())
            results.WriteLine(outcome.resultLine);
        if (!outcome.succeeded)
            status = 1;
    }
    // Come after the last file's last line, it stopped nothing, but the caller asked to stop.
    if (InterruptionStatus() != 0)
        return ReportInterruption();
    return results.Failed() ? 1 : status;
}

int ConvertFiles(const std::vector<NativeString>& names, const ConvertFunction& convert, const SkipCheck& skip)
{
    return RunFileTasks(TasksForFiles(names, [&convert, &skip](const NativeString& path) {
        return FileTask{path, [&convert, &skip, path](ProgressSink& progress) -> TaskOutcome {
                            if (skip) {
                                if (const std::optional<NativeString> reason = skip(path)) {
                                    TaskOutcome skipped;
                                    skipped.notes.push_back(NATIVE_TEXT("skipped: ") + *reason +
                                                            NATIVE_TEXT(" (use --force to convert it)"));
                                    return skipped;
                                }
                            }
                            return ConvertedOutcome(path, convert(path, progress), BackupFileName(path));
                        }};
    }));
}
