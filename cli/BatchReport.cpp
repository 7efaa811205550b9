#include "BatchReport.h"

#include "Messages.h"
#include "run/UserMessages.h"

namespace {

bool IsFailure(Outcome outcome)
{
    return outcome == Outcome::Failed || outcome == Outcome::Differs || outcome == Outcome::NotRestored;
}

// The summary's count for each outcome, in the order the summary lists them.
struct OutcomeCount {
    Outcome outcome;
    MessageId count;
};
const OutcomeCount SummaryCounts[] = {
    {Outcome::Converted, MessageId::CountConverted},     {Outcome::Described, MessageId::CountDescribed},
    {Outcome::Matches, MessageId::CountMatches},         {Outcome::Restored, MessageId::CountRestored},
    {Outcome::Skipped, MessageId::CountSkipped},         {Outcome::Differs, MessageId::CountDiffers},
    {Outcome::NotRestored, MessageId::CountNotRestored}, {Outcome::Failed, MessageId::CountFailed},
};

}  // namespace

const char* OutcomeKey(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Converted:
        return "converted";
    case Outcome::Skipped:
        return "skipped";
    case Outcome::Failed:
        return "failed";
    case Outcome::Described:
        return "described";
    case Outcome::Matches:
        return "matches";
    case Outcome::Differs:
        return "differs";
    case Outcome::Restored:
        return "restored";
    case Outcome::NotRestored:
        return "not-restored";
    }
    return "failed";
}

void BatchReport::WriteJson(const FileTask& task, const char* outcome, const JsonObject& fields)
{
    JsonObject line;
    line.AddText("mode", FromUtf8(style_.jsonMode));
    if (task.identity.Text() == "{}")
        line.AddText("file", PrintableName(task.name));
    line.AddAll(task.identity).AddText("outcome", FromUtf8(outcome)).AddAll(fields);
    results_.WriteLine(FromUtf8(line.Text()));
}

void BatchReport::Ended(const FileTask& task, const TaskOutcome& outcome)
{
    ++files_;
    ++counts_[static_cast<std::size_t>(outcome.outcome)];
    const bool failed = IsFailure(outcome.outcome);
    anyFailed_ = anyFailed_ || failed;
    if (style_.kind == OutputStyle::Kind::Json) {
        JsonObject fields;
        fields.AddNumber("code", 0);
        NativeString message = outcome.resultLine;
        for (const TaskNote& note : outcome.notes)
            message += (message.empty() ? NativeString() : NATIVE_TEXT("; ")) + note.text;
        fields.AddText("message", message).AddAll(outcome.fields);
        WriteJson(task, OutcomeKey(outcome.outcome), fields);
        return;
    }
    for (const TaskNote& note : outcome.notes) {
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
    ++counts_[static_cast<std::size_t>(Outcome::Failed)];
    anyFailed_ = true;
    if (style_.kind == OutputStyle::Kind::Json) {
        JsonObject fields;
        fields.AddNumber("code", static_cast<unsigned long long>(failure.code))
            .AddText("message", PrintableName(WithClosingPeriod(failure.message)));
        const NativeString hint = FailureHint(failure);
        if (!hint.empty())
            fields.AddText("hint", hint);
        if (!failure.originalKeptAs.empty())
            fields.AddText("original_kept_as", PrintableName(failure.originalKeptAs));
        WriteJson(task, OutcomeKey(Outcome::Failed), fields);
        return;
    }
    WriteText(StandardStream::Error, FailureLine(task.name, failure) + LineBreak);
}

int BatchReport::Finish()
{
    const bool showCounts = files_ > 1 && (style_.kind == OutputStyle::Kind::Lines || (Quiet() && anyFailed_));
    if (showCounts) {
        NativeString summary;
        for (const OutcomeCount& entry : SummaryCounts) {
            const std::size_t count = counts_[static_cast<std::size_t>(entry.outcome)];
            if (count > 0)
                summary += (summary.empty() ? NativeString() : NATIVE_TEXT(", ")) + CountedText(entry.count, count);
        }
        WriteText(StandardStream::Error, NATIVE_TEXT("amconv: ") + summary + LineBreak);
    }
    return anyFailed_ || results_.Failed() ? 1 : 0;
}
