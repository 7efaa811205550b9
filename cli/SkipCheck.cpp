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

std::optional<NativeString> ReasonToSkip(const NativeString& reportPath, RunBlocks& blocks)
{
    NoProgress progress;
    RefuseStoppedRun(reportPath, false, progress, blocks);
    if (IsBackupFileName(reportPath))
        return NativeString(NATIVE_TEXT("a backup"));
    const BackupComparison comparison = CompareWithBackup(reportPath, progress, blocks);
    switch (comparison.state) {
    case BackupState::Matches:
        return NativeString(NATIVE_TEXT("converted already"));
    case BackupState::Incomplete:
        throw std::runtime_error(ToUtf8(IncompleteConversionText(reportPath, comparison.check)));
    case BackupState::Differs:
        return std::nullopt;  // the conversion fails on the backup's name (183), which says what to check
    case BackupState::NoBackup:
    case BackupState::ReportMissing:
        break;
    }
    // Without a backup only the report itself can tell.
    if (LooksConverted(SummarizeReportFile(reportPath, progress, blocks, SummaryExtent::UntilARecordIsNotConverted)))
        return NativeString(NATIVE_TEXT("looks converted already"));
    return std::nullopt;
}
