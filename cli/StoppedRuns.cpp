#include "StoppedRuns.h"

#include "platform/FileLayer.h"
#include "rules/RecordRules.h"
#include "run/VerifyConversion.h"

#include <stdexcept>
#include <string>

namespace {

NativeString RestoreHint(const NativeString& reportPath)
{
    return NATIVE_TEXT("run `amconv --restore ") + reportPath + NATIVE_TEXT("`");
}

[[noreturn]] void Refuse(const NativeString& text) { throw std::runtime_error(ToUtf8(text)); }

}  // namespace

NativeString IncompleteConversionText(const NativeString& reportPath, const ConversionCheck& check)
{
    return FromUtf8("incomplete conversion, ends at byte " + std::to_string(check.firstDifference) + " of " +
                    std::to_string(check.conversionSize) + "; ") +
           RestoreHint(reportPath);
}

void RefuseStoppedRunByName(const NativeString& path)
{
    if (IsBackupFileName(path)) {
        const NativeString reportPath = ReportFileNameOf(path);
        if (!NameIsTaken(reportPath))
            Refuse(NATIVE_TEXT("its report ") + reportPath + NATIVE_TEXT(" is missing: a conversion was stopped; ") +
                   RestoreHint(reportPath));
        return;
    }
    if (!NameIsTaken(path)) {
        const NativeString backupPath = BackupFileName(path);
        if (NameIsTaken(backupPath))
            Refuse(NATIVE_TEXT("missing, but its backup ") + backupPath +
                   NATIVE_TEXT(" is there: a conversion was stopped; ") + RestoreHint(path));
    }
}

void RefuseStoppedRun(const NativeString& path, bool compareWithBackup, ProgressSink& progress, RunBlocks& blocks)
{
    RefuseStoppedRunByName(path);
    if (!compareWithBackup || IsBackupFileName(path) || !NameIsTaken(path))
        return;
    const BackupComparison comparison = CompareWithBackup(path, progress, blocks);
    if (comparison.state == BackupState::Incomplete)
        Refuse(IncompleteConversionText(path, comparison.check));
}
