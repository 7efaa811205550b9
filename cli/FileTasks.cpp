#include "FileTasks.h"

#include "BatchReport.h"
#include "ConsoleText.h"
#include "FailureText.h"
#include "FileNames.h"
#include "Interruption.h"
#include "Messages.h"
#include "PrintableName.h"
#include "base/ErrorCodes.h"
#include "TerminalProgress.h"
#include "rules/RecordRules.h"

#include <chrono>
#include <optional>

namespace {

// Flushing files together saves most of what one flush per file costs; a line waits at most this long, or
// until the group is full (its files are held open until then).
const std::chrono::milliseconds LongestWaitForFlush(1000);

// One task's result, reported once every file it wrote is on stable storage.
struct HeldResult {
    const FileTask* task;
    std::optional<FileFailure> failure;
    TaskOutcome outcome;
    bool awaitsFlush = false;
};

// Hands the results of tasks to the batch's report in order, each once its files are flushed: its line,
// its JSON object and its place in the count say nothing that a power cut could take back. A flush that
// failed makes the result that file's failure, the file undone.
class FlushedResults {
public:
    FlushedResults(BatchReport& report, FlushGroup* flushes) : report_(report), flushes_(flushes) {}

    void Add(HeldResult result)
    {
        if (result.awaitsFlush && waitingSince_ == Clock::time_point())
            waitingSince_ = Clock::now();
        held_.push_back(std::move(result));
        const bool flushDue = flushes_ && (flushes_->Full() || Clock::now() - waitingSince_ >= LongestWaitForFlush);
        if (!flushes_ || flushes_->Size() == 0 || flushDue)
            ReportAll();
    }

    // Flushes what waits, then reports every result held.
    void ReportAll()
    {
        std::vector<std::optional<EInOutError>> flushFailures;
        if (flushes_)
            flushFailures = flushes_->TakeOutcomes();
        std::size_t nextFlush = 0;
        for (HeldResult& result : held_) {
            if (result.awaitsFlush) {
                if (const std::optional<EInOutError>& error = flushFailures[nextFlush++])
                    result.failure = FailureOf([&] { throw *error; });
            }
            if (result.failure)
                report_.Failed(*result.task, *result.failure);
            else
                report_.Ended(*result.task, result.outcome);
        }
        held_.clear();
        waitingSince_ = Clock::time_point();
    }

private:
    using Clock = std::chrono::steady_clock;

    BatchReport& report_;
    FlushGroup* flushes_;
    std::vector<HeldResult> held_;
    Clock::time_point waitingSince_;
};

}  // namespace

TaskOutcome ConvertedOutcome(const NativeString& resultLine, const ConversionResult& result, const NativeString& keptIn)
{
    TaskOutcome outcome(Outcome::Converted, resultLine);
    if (result.endMarkOffset && result.bytesAfterEndMark > 0) {
        outcome.notes.push_back(
            {CountedText(MessageId::EndMarkWarning, result.bytesAfterEndMark,
                         {{"byte", NumberText(*result.endMarkOffset + 1)}, {"file", PrintableName(keptIn)}}),
             true});
        outcome.fields.AddNumber("end_mark_at", *result.endMarkOffset)
            .AddNumber("bytes_left_out", result.bytesAfterEndMark)
            .AddText("left_out_kept_in", PrintableName(keptIn));
    }
    return outcome;
}

int RunFileTasks(const std::vector<FileTask>& tasks, const OutputStyle& style, FlushGroup* flushes)
{
    // Drawn for people only: --quiet asks for failures alone, and --json keeps standard error for them.
    const bool showProgress = style.kind == OutputStyle::Kind::Lines && IsTerminal(StandardStream::Error);
    BatchReport report(style);
    FlushedResults results(report, flushes);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        // An interruption ends the batch: no file after it is touched. The files done before it are
        // reported once flushed.
        if (InterruptionStatus() != 0) {
            results.ReportAll();
            return report.Interrupted();
        }
        const FileTask& task = tasks[i];
        HeldResult result{&task, std::nullopt, TaskOutcome(), false};
        const std::size_t addedBefore = flushes ? flushes->Added() : 0;
        {
            TerminalProgress progress(showProgress, tasks.size() > 1 ? i + 1 : 0, tasks.size());
            result.failure = FailureOf([&] { result.outcome = task.work(progress); });
        }  // the bar is cleared here, before the result lines
        if (result.failure && result.failure->code == CancelledCode && InterruptionStatus() != 0) {
            results.ReportAll();
            return report.Interrupted(&task, &*result.failure);
        }
        result.awaitsFlush = flushes && flushes->Added() > addedBefore;
        results.Add(std::move(result));
    }
    results.ReportAll();
    // Come after the last file's last line, it stopped nothing, but the caller asked to stop.
    if (InterruptionStatus() != 0)
        return report.Interrupted();
    return report.Finish();
}

int ConvertFiles(const std::vector<NativeString>& names, const ConvertFunction& convert,
                 const ReasonToSkipFunction& skip, const OutputStyle& style, FlushGroup* flushes)
{
    const auto taskFor = [&convert, &skip](const NativeString& path) {
        return FileTask{path, [&convert, &skip, path](ProgressSink& progress) {
                            if (skip) {
                                if (const std::optional<SkipReason> reason = skip(path))
                                    return SkippedOutcome(*reason);
                            }
                            const ConversionResult result = convert(path, progress);
                            if (result.leftAloneFor)
                                return SkippedOutcome(*result.leftAloneFor);
                            // The file under its own name, or a link's target: what was converted.
                            const NativeString converted = result.convertedPath.empty() ? path : result.convertedPath;
                            return ConvertedOutcome(Text(MessageId::Converted, {{"file", PrintableName(converted)}}),
                                                    result, BackupFileName(converted));
                        }};
    };
    return RunFileTasks(TasksForFiles(names, taskFor), style, flushes);
}
