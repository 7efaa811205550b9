#include "SkipCheck.h"

#include "Interruption.h"
#include "StoppedRuns.h"

#include "rules/RecordRules.h"
#include "run/ReportSummary.h"
#include "run/VerifyConversion.h"

#include <stdexcept>

namespace {

class NoProgress final : public ProgressSink {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void ProcessPendingEvents() override { ThrowIfInterrupted(); }
};

}  // namespace

std::optional<NativeString> ReasonToSkipByName(const NativeString& reportPath)
{
    RefuseStoppedRunByName(reportPath);
    if (IsBackupFileName(reportPath))
        return NativeString(NATIVE_TEXT("a backup"));
    return std::nullopt;
}

std::optional<NativeString> ReasonToSkipByContent(InputFile& report, const NativeString& reportPath, RunBlocks& blocks)
{
    NoProgress progress;
    if (NameIsTaken(BackupFileName(reportPath))) {
        // Passed over as done, the pair must be as durable as a conversion reported done.
        const ConversionCheck check =
            CompareOpenReportWithBackup(report, reportPath, progress, blocks, MatchingPair::PutOnStableStorage);
        if (check.matches)
            return NativeString(NATIVE_TEXT("converted already"));
        if (check.incomplete)
            throw std::runtime_error(ToUtf8(IncompleteConversionText(reportPath, check)));
        return std::nullopt;  // the conversion fails on the backup's name (183), which says what to check
    }
    // Without a backup only the report itself can tell.
    const ReportSummary summary =
        SummarizeOpenReport(report, reportPath, progress, blocks, SummaryExtent::UntilARecordIsNotConverted);
    if (LooksConverted(summary))
        return NativeString(NATIVE_TEXT("looks converted already"));
    return std::nullopt;
}
