#include "run/LeaveAlone.h"

#include "base/AsciiLetters.h"
#include "base/InOutError.h"
#include "base/PathSeparators.h"
#include "base/NativeCharacters.h"
#include "platform/FileLayer.h"
#include "rules/RecordRules.h"
#include "run/ReportSummary.h"
#include "run/StoppedRuns.h"
#include "run/VerifyReportFile.h"

namespace {

// Passes on only the requests to stop: the look before a conversion moves no bar.
class StopRequestsOf final : public ProgressSink {
public:
    explicit StopRequestsOf(ProgressSink& progress) : progress_(progress) {}
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void YieldAfterLine() override { progress_.YieldAfterLine(); }
    void StopIfAsked() override { progress_.StopIfAsked(); }

private:
    ProgressSink& progress_;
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
        // A followed link is judged once its file is open (see ReasonToSkipOpenReport): looked up here, the
        // link could point elsewhere by the time the run opens it.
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

std::optional<SkipReason> ReasonToSkipOpenReport(InputFile& report, const NativeString& reportPath,
                                                 bool reachedThroughLink, ProgressSink& runProgress, RunBlocks& blocks)
{
    if (reachedThroughLink) {
        if (const std::optional<SkipReason> reason = ReasonToSkipByName(reportPath, false))
            return reason;
    }
    StopRequestsOf progress(runProgress);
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
            throw EarlierBackupError(reportPath);
        return std::nullopt;  // the conversion fails on the backup's name (183), which says what to check
    }
    // Without a backup only the report itself can tell.
    const ReportSummary summary =
        SummarizeOpenReport(report, reportPath, progress, blocks, SummaryExtent::UntilARecordIsNotConverted);
    if (LooksConverted(summary))
        return SkipReason::LooksConverted;
    return std::nullopt;
}
