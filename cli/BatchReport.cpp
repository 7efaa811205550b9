#include "BatchReport.h"

#include "Interruption.h"
#include "Messages.h"
#include "PrintableName.h"
#include "StoppedRunText.h"
#include "RowTable.h"
#include "base/ErrorCodes.h"


namespace {

// Each outcome once, in the order the summary counts them: its --json name, its count's words, and whether
// it makes the exit status 1.
struct OutcomeRow {
    Outcome outcome;
    const char* key;
    MessageId count;
    bool isFailure;
};
const OutcomeRow OutcomeRows[] = {
    {Outcome::Converted, "converted", MessageId::CountConverted, false},
    {Outcome::Described, "described", MessageId::CountDescribed, false},
    {Outcome::Matches, "matches", MessageId::CountMatches, false},
    {Outcome::Restored, "restored", MessageId::CountRestored, false},
    {Outcome::Skipped, "skipped", MessageId::CountSkipped, false},
    {Outcome::Differs, "differs", MessageId::CountDiffers, true},
    {Outcome::Incomplete, "incomplete", MessageId::CountIncomplete, true},
    {Outcome::NotConverted, "not-converted", MessageId::CountNotConverted, true},
    {Outcome::NotRestored, "not-restored", MessageId::CountNotRestored, true},
    {Outcome::Failed, "failed", MessageId::CountFailed, true},
};

const OutcomeRow& RowOf(Outcome outcome) { return RowWith(OutcomeRows, &OutcomeRow::outcome, outcome); }

}  // namespace

// A line without a task is the batch's own (an interruption between files): it names no file.
void BatchReport::WriteJson(const FileTask* task, const char* outcome, const JsonObject& fields)
{
    JsonObject line;
    line.AddText("mode", FromUtf8(style_.jsonMode));
    if (task != nullptr && task->identity.Text() == "{}")
        line.AddText("file", PrintableName(task->name));
    if (task != nullptr)
        line.AddAll(task->identity);
    line.AddText("outcome", FromUtf8(outcome)).AddAll(fields);
    results_.WriteLine(FromUtf8(line.Text()), TextFor::Programs);
}

void BatchReport::Ended(const FileTask& task, const TaskOutcome& outcome)
{
    ++files_;
    ++counts_[outcome.outcome];
    const bool failed = RowOf(outcome.outcome).isFailure;
    anyFailed_ = anyFailed_ || failed;
    if (style_.kind == OutputStyle::Kind::Json) {
        JsonObject fields;
        fields.AddNumber("code", 0);
        NativeString message = outcome.resultLine;
        for (const TaskNote& note : outcome.notes)
            message += (message.empty() ? NativeString() : NATIVE_TEXT("; ")) + note.text;
        fields.AddText("message", message).AddAll(outcome.fields);
        WriteJson(&task, RowOf(outcome.outcome).key, fields);
        return;
    }
    for (const TaskNote& note : outcome.notes) {
        leftForTheUser_ = leftForTheUser_ || (outcome.outcome == Outcome::Skipped && note.isWarning);
        if (!Quiet() || note.isWarning)
            WriteText(StandardStream::Error,
                      NATIVE_TEXT("amconv: ") + PrintableName(task.name) + NATIVE_TEXT(": ") + note.text + LineBreak);
    }
    if (!outcome.resultLine.empty() && (!Quiet() || failed))
        results_.WriteLine(outcome.resultLine);
}

void BatchReport::Failed(const FileTask& task, const FileFailure& failure)
{
    ++files_;
    ++counts_[Outcome::Failed];
    anyFailed_ = true;
    if (style_.kind == OutputStyle::Kind::Json) {
        const JsonObject fields = FailureFields(failure);
        WriteJson(&task, RowOf(Outcome::Failed).key, fields);
        return;
    }
    WriteText(StandardStream::Error, FailureLine(task.name, failure) + LineBreak);
}

int BatchReport::Interrupted(const FileTask* task, const FileFailure* failure)
{
    const NativeString interruption = Text(MessageId::Interrupted, {{"by", InterruptionName()}});
    if (task != nullptr) {
        ++files_;
        ++interruptedFiles_;
    }
    if (style_.kind == OutputStyle::Kind::Json) {
        JsonObject fields;
        fields.AddNumber("code", CancelledCode)
            .AddText("message", interruption)
            .AddText("interrupted_by", InterruptionName())
            .AddNumber("exit_status", static_cast<unsigned long long>(InterruptionStatus()));
        if (failure != nullptr)
            fields.AddAll(WhereTheOriginalIsFields(failure->original));
        WriteJson(task, "interrupted", fields);
        WriteJsonCounts(InterruptionStatus());
        return InterruptionStatus();
    }
    NativeString line = NATIVE_TEXT("amconv: ");
    if (task != nullptr)
        line += PrintableName(task->name) + NATIVE_TEXT(": ");
    line += interruption;
    const NativeString where = failure != nullptr ? WhereTheOriginalIs(failure->original) : NativeString();
    if (!where.empty())
        line += NATIVE_TEXT(" ") + where;
    WriteText(StandardStream::Error, line + LineBreak);
    return InterruptionStatus();
}

// The batch's last line for scripts: what the people's count says, in keys that do not change with the language.
void BatchReport::WriteJsonCounts(int exitStatus)
{
    JsonObject fields;
    fields.AddNumber("code", 0).AddNumber("files", files_);
    for (const OutcomeRow& row : OutcomeRows) {
        const auto count = counts_.find(row.outcome);
        if (count != counts_.end())
            fields.AddNumber(row.key, count->second);
    }
    if (interruptedFiles_ > 0)
        fields.AddNumber("interrupted", interruptedFiles_);
    fields.AddNumber("exit_status", static_cast<unsigned long long>(exitStatus));
    WriteJson(nullptr, "counts", fields);
}

int BatchReport::Finish()
{
    const bool showCounts =
        files_ > 1 && (style_.kind == OutputStyle::Kind::Lines || (Quiet() && (anyFailed_ || leftForTheUser_)));
    if (showCounts) {
        NativeString summary;
        for (const OutcomeRow& row : OutcomeRows) {
            const auto count = counts_.find(row.outcome);
            if (count != counts_.end())
                summary +=
                    (summary.empty() ? NativeString() : NATIVE_TEXT(", ")) + CountedText(row.count, count->second);
        }
        WriteText(StandardStream::Error, NATIVE_TEXT("amconv: ") + summary + LineBreak);
    }
    const int status = anyFailed_ || results_.Failed() ? 1 : 0;
    if (style_.kind == OutputStyle::Kind::Json)
        WriteJsonCounts(status);
    return status;
}
