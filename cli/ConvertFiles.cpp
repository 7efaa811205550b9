#include "ConvertFiles.h"

#include "BatchReport.h"
#include "ConsoleText.h"
#include "FailureText.h"
#include "FileNames.h"
#include "Interruption.h"
#include "Messages.h"
#include "base/ErrorCodes.h"
#include "TerminalProgress.h"
#include "rules/RecordRules.h"

#include <optional>

namespace {

MessageId SkipNote(SkipReason reason)
{
    switch (reason) {
    case SkipReason::NotAReportName:
        return MessageId::SkippedNotReportName;
    case SkipReason::Backup:
        return MessageId::SkippedBackup;
    case SkipReason::ConvertedAlready:
        return MessageId::SkippedConvertedAlready;
    case SkipReason::LooksConverted:
        break;
    }
    return MessageId::SkippedLooksConverted;
}

const char* SkipKey(SkipReason reason)
{
    switch (reason) {
    case SkipReason::NotAReportName:
        return "not-a-report-name";
    case SkipReason::Backup:
        return "backup";
    case SkipReason::ConvertedAlready:
        return "converted-already";
    case SkipReason::LooksConverted:
        break;
    }
    return "looks-converted";
}

TaskOutcome SkippedOutcome(SkipReason reason)
{
    TaskOutcome skipped(Outcome::Skipped);
    skipped.notes.push_back({Text(SkipNote(reason))});
    skipped.fields.AddText("reason", FromUtf8(SkipKey(reason)));
    return skipped;
}

}  // namespace

TaskOutcome ConvertedOutcome(const NativeString& resultLine, const ConversionResult& result, const NativeString& keptIn)
{
    TaskOutcome outcome(Outcome::Converted, resultLine);
    if (result.endMarkOffset && result.bytesAfterEndMark > 0) {
        outcome.notes.push_back(
            {CountedText(MessageId::EndMarkWarning, result.bytesAfterEndMark,
                         {{"byte", FromUtf8(std::to_string(*result.endMarkOffset))}, {"file", PrintableName(keptIn)}}),
             true});
        outcome.fields.AddNumber("end_mark_at", *result.endMarkOffset)
            .AddNumber("bytes_left_out", result.bytesAfterEndMark)
            .AddText("left_out_kept_in", PrintableName(keptIn));
    }
    return outcome;
}

int RunFileTasks(const std::vector<FileTask>& tasks, const OutputStyle& style)
{
    const bool showProgress = IsTerminal(StandardStream::Error);
    BatchReport report(style);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        // An interruption ends the batch: no file after it is touched.
        if (InterruptionStatus() != 0)
            return report.Interrupted();
        const FileTask& task = tasks[i];
        std::optional<FileFailure> failure;
        TaskOutcome outcome;
        {
            TerminalProgress progress(showProgress, tasks.size() > 1 ? i + 1 : 0, tasks.size());
            failure = FailureOf([&] { outcome = task.work(progress); });
        }  // the bar is cleared here, before the result lines
        if (failure && failure->code == CancelledCode && InterruptionStatus() != 0)
            return report.Interrupted(&task, &*failure);
        if (failure)
            report.Failed(task, *failure);
        else
            report.Ended(task, outcome);
    }
    // Come after the last file's last line, it stopped nothing, but the caller asked to stop.
    if (InterruptionStatus() != 0)
        return report.Interrupted();
    return report.Finish();
}

int ConvertFiles(const std::vector<NativeString>& names, const ConvertFunction& convert, const SkipCheck& skip,
                 const OutputStyle& style)
{
    const auto taskFor = [&convert, &skip](const NativeString& path) {
        return FileTask{path, [&convert, &skip, path](ProgressSink& progress) {
                            if (skip) {
                                if (const std::optional<SkipReason> reason = skip(path))
                                    return SkippedOutcome(*reason);
                            }
                            return ConvertedOutcome(Text(MessageId::Converted, {{"file", PrintableName(path)}}),
                                                    convert(path, progress), BackupFileName(path));
                        }};
    };
    return RunFileTasks(TasksForFiles(names, taskFor), style);
}
