#include "PairStates.h"

#include "Messages.h"
#include "base/ErrorCodes.h"
#include "PrintableName.h"
#include "rules/RecordRules.h"

const char EarlierBackupKey[] = "earlier-backup";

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
