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

#include <chrono>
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

// Flushing files together saves most of what one flush per file costs; a line waits at most this long, or
// until the group is full (its files are held open until then).
const std::chrono::milliseconds LongestWaitForFlush(1000);

// One task's result, printed once every file it wrote is on stable storage.
struct TaskResult {
    NativeString name;
    std::optional<FileFailure> failure;
    TaskOutcome outcome;
    bool awaitsFlush = false;
};

// Prints the results of tasks in order, each once its file is flushed.
class ResultPrinter {
public:
    explicit ResultPrinter(FlushGroup* flushes) : flushes_(flushes) {}

    void Add(TaskResult result)
    {
        if (result.awaitsFlush && waitingSince_ == Clock::time_point())
            waitingSince_ = Clock::now();
        held_.push_back(std::move(result));
        const bool flushDue = flushes_ && (flushes_->Full() || Clock::now() - waitingSince_ >= LongestWaitForFlush);
        if (!flushes_ || flushes_->Size() == 0 || flushDue)
            PrintAll();
    }

    // Flushes what waits, then prints every result held.
    void PrintAll()
    {
        std::vector<std::optional<EInOutError>> flushFailures;
        if (flushes_)
            flushFailures = flushes_->TakeOutcomes();
        std::size_t nextFlush = 0;
        for (TaskResult& result : held_) {
            if (result.awaitsFlush) {
                if (const std::optional<EInOutError>& error = flushFailures[nextFlush++])
                    result.failure = FailureOf([&] { throw *error; });
            }
            Print(result);
        }
        held_.clear();
        waitingSince_ = Clock::time_point();
    }

    int Status() const { return results_.Failed() ? 1 : status_; }

private:
    using Clock = std::chrono::steady_clock;

    void Print(const TaskResult& result)
    {
        if (result.failure) {
            WriteText(StandardStream::Error, FailureLine(result.name, *result.failure) + LineBreak);
            status_ = 1;
            return;
        }
        for (const NativeString& note : result.outcome.notes)
            WriteText(StandardStream::Error,
                      NATIVE_TEXT("amconv: ") + PrintableName(result.name) + NATIVE_TEXT(": ") + note + LineBreak);
        if (!result.outcome.resultLine.empty())
            results_.WriteLine(result.outcome.resultLine);
        if (!result.outcome.succeeded)
            status_ = 1;
    }

    FlushGroup* flushes_;
    std::vector<TaskResult> held_;
    Clock::time_point waitingSince_;
    ResultOutput results_;
    int status_ = 0;
};

}  // namespace

int RunFileTasks(const std::vector<FileTask>& tasks, FlushGroup* flushes)
{
    const bool showProgress = IsTerminal(StandardStream::Error);
    ResultPrinter printer(flushes);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        // An interruption ends the batch: no file after it is touched.
        if (InterruptionStatus() != 0) {
            printer.PrintAll();
            return ReportInterruption();
        }
        const FileTask& task = tasks[i];
        TaskResult result;
        result.name = task.name;
        const std::size_t addedBefore = flushes ? flushes->Added() : 0;
        {
            TerminalProgress progress(showProgress, tasks.size() > 1 ? i + 1 : 0, tasks.size());
            result.failure = FailureOf([&] { result.outcome = task.work(progress); });
        }  // the bar is cleared here, before the result lines
        if (result.failure && result.failure->code == CancelledCode && InterruptionStatus() != 0) {
            // The files before it are done once their group is flushed; their lines come first.
            printer.PrintAll();
            return ReportInterruption(task.name, &*result.failure);
        }
        result.awaitsFlush = flushes && flushes->Added() > addedBefore;
        printer.Add(std::move(result));
    }
    printer.PrintAll();
    // Come after the last file's last line, it stopped nothing, but the caller asked to stop.
    if (InterruptionStatus() != 0)
        return ReportInterruption();
    return printer.Status();
}

namespace {

// A file left alone, with why, and how to convert it all the same.
TaskOutcome SkippedOutcome(const NativeString& reason)
{
    TaskOutcome skipped;
    skipped.notes.push_back(NATIVE_TEXT("skipped: ") + reason + NATIVE_TEXT(" (use --force to convert it)"));
    return skipped;
}

}  // namespace

int ConvertFiles(const std::vector<NativeString>& names, const ConvertFunction& convert, const SkipCheck& skip,
                 FlushGroup* flushes)
{
    const std::vector<FileTask> tasks = TasksForFiles(names, [&convert, &skip](const NativeString& path) {
        return FileTask{path, [&convert, &skip, path](ProgressSink& progress) -> TaskOutcome {
                            if (skip) {
                                if (const std::optional<NativeString> reason = skip(path))
                                    return SkippedOutcome(*reason);
                            }
                            const ConversionResult result = convert(path, progress);
                            if (result.leftAloneFor)
                                return SkippedOutcome(*result.leftAloneFor);
                            return ConvertedOutcome(path, result, BackupFileName(path));
                        }};
    });
    return RunFileTasks(tasks, flushes);
}
