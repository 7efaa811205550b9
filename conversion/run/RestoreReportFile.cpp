#include "run/RestoreReportFile.h"

#include "base/InOutError.h"
#include "platform/FileLayer.h"
#include "platform/RestoreBackup.h"
#include "rules/RecordRules.h"
#include "run/VerifyReportFile.h"

ComparisonResult RestoreReportFile(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks)
{
    CheckPathLength(reportPath);
    RefuseDeviceName(reportPath);
    const NativeString backupPath = BackupFileName(reportPath);
    // Nothing was written yet: the backup goes back as it is. Should a file come under the report's name
    // meanwhile, the rename refuses to replace it.
    if (!NameIsTaken(reportPath) && NameIsTaken(backupPath)) {
        InputFile backup(backupPath);
        backup.RenameNoReplace(reportPath);
        // Done once the name is on stable storage; should that fail, the original is under the report's name
        // all the same.
        try {
            backup.Flush();
            backup.FlushFolder();
        } catch (EInOutError& error) {
            error.SetOriginalKeptAs(reportPath);
            throw;
        }
        return ComparisonResult();
    }
    const RecordLayout layout = RecordLayoutFor(backupPath);
    return RestoreBackup(
        reportPath, backupPath,
        [layout, &progress, &blocks](ByteSource& original, std::uint64_t originalSize, ByteSource& converted) {
            return CompareWithConversion(original, originalSize, converted, layout, progress, blocks,
                                         ConvertedFileComparison::Extent::WholeConversion);
        });
}
