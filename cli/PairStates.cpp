#include "PairStates.h"

#include "Messages.h"
#include "base/ErrorCodes.h"
#include "PrintableName.h"
#include "StoppedRuns.h"
#include "platform/FileLayer.h"
#include "rules/RecordRules.h"

const char EarlierBackupKey[] = "earlier-backup";

PairCheck CheckPair(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks)
{
    CheckPathLength(reportPath);
    InputFile report(reportPath);
    PairCheck check;
    const BackupComparison pair = CompareOpenReportBothWays(report, reportPath, progress, blocks);
    // A restore stopped between its swap and its removal looks unconverted too: named for what it is.
    if (pair.state == BackupState::Swapped)
        throw StoppedRunError(SwappedPair(reportPath));
    check.result = pair.result;
    if (pair.state == BackupState::Differs) {
        report.Rewind();
        check.newExport = LooksLikeANewExport(SummarizeOpenReport(report, reportPath, progress, blocks));
    }
    return check;
}

NativeString EarlierBackupText(const NativeString& reportPath)
{
    return Text(MessageId::EarlierBackup,
                {{"file", PrintableName(reportPath)}, {"backup", PrintableName(BackupFileName(reportPath))}});
}

FoundFailure EarlierBackupFailure(const NativeString& reportPath)
{
    return FoundFailure(EarlierBackupText(reportPath), AlreadyExistsCode, EarlierBackupKey);
}

FoundFailure NoBackupFailure(const NativeString& reportPath, bool restoring)
{
    return FoundFailure(Text(restoring ? MessageId::NoBackupToRestore : MessageId::NoBackupToCompare,
                             {{"file", PrintableName(reportPath)}, {"backup", PrintableName(BackupFileName(reportPath))}}),
                        FileNotFoundCode, "no-backup");
}

NativeString PairStateText(const NativeString& reportPath, BackupState state, const ReportSummary& summary)
{
    const NativeString backup = PrintableName(BackupFileName(reportPath));
    switch (state) {
    case BackupState::Matches:
        return Text(MessageId::PairMatches, {{"backup", backup}});
    case BackupState::Differs:
        if (LooksLikeANewExport(summary))
            return EarlierBackupText(reportPath);
        return Text(MessageId::PairDiffers, {{"backup", backup}, {"file", PrintableName(reportPath)}});
    case BackupState::NoBackup:
    case BackupState::ReportMissing:
    case BackupState::Incomplete:
    case BackupState::Swapped:
        break;
    }
    return NativeString();
}

const char* PairStateKey(BackupState state, const ReportSummary& summary)
{
    switch (state) {
    case BackupState::Matches:
        return "matches";
    case BackupState::Differs:
        return LooksLikeANewExport(summary) ? EarlierBackupKey : "differs";
    case BackupState::NoBackup:
    case BackupState::ReportMissing:
    case BackupState::Incomplete:
    case BackupState::Swapped:
        break;
    }
    return "no-backup";
}
