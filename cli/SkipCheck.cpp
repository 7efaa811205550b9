#include "SkipCheck.h"

#include "Interruption.h"
#include "NativeCharacters.h"
#include "StoppedRuns.h"
#include "base/PathSeparators.h"
#include "rules/RecordRules.h"
#include "run/ReportSummary.h"
#include "run/VerifyConversion.h"

namespace {

class NoProgress final : public ProgressSink {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void ProcessPendingEvents() override { ThrowIfInterrupted(); }
};

bool IsLetter(NativeChar c, char upper) { return c == NativeChar(upper) || c == NativeChar(upper - 'A' + 'a'); }

}  // namespace

bool HasReportName(const NativeString& path)
{
    const NativeString name = NameAfterLastSeparator(path);
    const std::size_t dot = name.rfind(NATIVE_TEXT('.'));
    if (dot == NativeString::npos || name.size() < dot + 4 || !IsLetter(name[dot + 1], 'A') ||
        !IsLetter(name[dot + 2], 'M'))
        return false;
    unsigned code = 0;
    return CharacterAt(name, dot + 3, code) == name.size() - (dot + 3);
}

std::optional<SkipReason> ReasonToSkip(const NativeString& reportPath, RunBlocks& blocks)
{
    NoProgress progress;
    if (!HasReportName(reportPath))
        return SkipReason::NotAReportName;
    RefuseStoppedRun(reportPath, false, progress, blocks);
    if (IsBackupFileName(reportPath))
        return SkipReason::Backup;
    const BackupComparison comparison = CompareWithBackup(reportPath, progress, blocks);
    switch (comparison.state) {
    case BackupState::Matches:
        return SkipReason::ConvertedAlready;
    case BackupState::Incomplete:
        throw StoppedRunError(IncompleteConversion(reportPath, comparison.check));
    case BackupState::Differs:
        return std::nullopt;  // the conversion fails on the backup's name (183), which says what to check
    case BackupState::NoBackup:
    case BackupState::ReportMissing:
        break;
    }
    // Without a backup only the report itself can tell.
    if (LooksConverted(SummarizeReportFile(reportPath, progress, blocks, SummaryExtent::UntilARecordIsNotConverted)))
        return SkipReason::LooksConverted;
    return std::nullopt;
}
