#include "ReasonToSkip.h"

#include "Messages.h"
#include "RowTable.h"


namespace {

// Each reason once: its note, its --json name, and whether the user must act on it.
struct SkipReasonRow {
    SkipReason reason;
    MessageId note;
    const char* key;
    bool needsTheUser;
};
const SkipReasonRow SkipReasonRows[] = {
    {SkipReason::SymbolicLink, MessageId::SkippedSymbolicLink, "symbolic-link", true},
    {SkipReason::NotAReportName, MessageId::SkippedNotReportName, "not-a-report-name", true},
    {SkipReason::Backup, MessageId::SkippedBackup, "backup", false},
    {SkipReason::ConvertedAlready, MessageId::SkippedConvertedAlready, "converted-already", false},
    {SkipReason::LooksConverted, MessageId::SkippedLooksConverted, "looks-converted", false},
};

const SkipReasonRow& RowOf(SkipReason reason) { return RowWith(SkipReasonRows, &SkipReasonRow::reason, reason); }

}  // namespace

TaskOutcome SkippedOutcome(SkipReason reason)
{
    const SkipReasonRow& row = RowOf(reason);
    TaskOutcome skipped(Outcome::Skipped);
    skipped.notes.push_back({Text(row.note), row.needsTheUser});
    skipped.fields.AddText("reason", FromUtf8(row.key));
    return skipped;
}
