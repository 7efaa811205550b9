#include "ReasonToSkip.h"

#include "Interruption.h"
#include "PairStates.h"
#include "NativeCharacters.h"
#include "StoppedRuns.h"
#include "base/InOutError.h"
#include "platform/FileLayer.h"
#include "rules/RecordRules.h"
#include "run/ReportSummary.h"
#include "run/VerifyReportFile.h"

namespace {

class NoProgress final : public ProgressSink {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void YieldAfterLine() override { ThrowIfInterrupted(); }
    void StopIfAsked() override { ThrowIfInterrupted(); }
};

}  // namespace

bool HasReportName(const NativeString& path)
{
    const std::optional<NativeString> last = AfterReportExtensionStart(path);
    unsigned code = 0;
    return last && !last->empty() && CharacterAt(*last, 0, code) == last->size();
}

std::optional<SkipReason> ReasonToSkipByName(const NativeString& reportPath, bool followLinks)
{
    if (NameIsSymbolicLink(reportPath)) {
        // A followed link is judged once its file is open (see ConvertOptions::leaveAloneIf): looked up
        // here, the link could point elsewhere by the time the run opens it.
        if (!followLinks)
            return SkipReason::SymbolicLink;
        return std::nullopt;
    }
    if (!HasReportName(reportPath))
        return SkipReason::NotAReportName;
    RefuseStoppedRunByName(reportPath);
    if (IsBackupFileName(reportPath))
        return SkipReason::Backup;
    return std::nullopt;
}

std::optional<SkipReason> ReasonToSkipByContent(InputFile& report, const NativeString& reportPath, RunBlocks& blocks)
{
    NoProgress progress;
    if (NameIsTaken(BackupFileName(reportPath))) {
        // Passed over as done, the pair must be as durable as a conversion reported done.
        BackupComparison pair;
        try {
            pair = CompareOpenReportBothWays(report, reportPath, progress, blocks, MatchingPair::PutOnStableStorage);
        } catch (const EInOutError& error) {
            if (error.TheCause() != EInOutError::Cause::IsFolder)
                throw;
            return std::nullopt;  // a folder has the backup's name: the conversion fails on it and says so
        }
        if (pair.state == BackupState::Matches)
            return SkipReason::ConvertedAlready;
        if (pair.state == BackupState::Incomplete)
            throw StoppedRunError(IncompleteConversion(reportPath, pair.result));
        if (pair.state == BackupState::Swapped)
            throw StoppedRunError(SwappedPair(reportPath));
        report.Rewind();
        if (LooksLikeANewExport(SummarizeOpenReport(report, reportPath, progress, blocks)))
            throw EarlierBackupFailure(reportPath);
        return std::nullopt;  // the conversion fails on the backup's name (183), which says what to check
    }
    // Without a backup only the report itself can tell.
    const ReportSummary summary =
        SummarizeOpenReport(report, reportPath, progress, blocks, SummaryExtent::UntilARecordIsNotConverted);
    if (LooksConverted(summary))
        return SkipReason::LooksConverted;
    return std::nullopt;
}
