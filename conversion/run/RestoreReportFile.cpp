#include "run/RestoreReportFile.h"

#include "base/InOutError.h"
#include "platform/FileLayer.h"
#include "run/Folder.h"
#include "run/RestoreBackup.h"
#include "rules/RecordRules.h"
#include "run/VerifyReportFile.h"
#include "base/PathSeparators.h"
#include "base/LeftoverNames.h"

namespace {

// Whether `leftover` is an exact beginning of the report's bytes, zeros after it allowed.
bool BeginsTheReport(InputFile& report, ByteSource& leftover)
{
    char block[65536];
    ConvertedFileComparison comparison(leftover, sizeof block, ConvertedFileComparison::Extent::WholeConversion);
    try {
        for (std::size_t count; (count = report.Read(block, sizeof block)) > 0;)
            comparison.Write(block, count);
        comparison.Finish();
    } catch (const ConvertedFileComparison::Differs&) {
    }
    const ComparisonResult result = comparison.Result();
    return result.matches || result.incomplete;
}

}  // namespace

ComparisonResult RestoreReportFile(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks)
{
    CheckPathLength(reportPath);
    RefuseDeviceName(reportPath);
    const NativeString backupPath = BackupFileName(reportPath);
    // Nothing was written yet: the backup goes back as it is (a link there is refused: what it points to is
    // not this run's to move). Should a file come under the report's name meanwhile, the rename refuses to
    // replace it.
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

std::vector<NativeString> LeftoversOf(const NativeString& reportPath, const std::vector<NativeString>& namesBeside)
{
    const NativeString reportName = NameAfterLastSeparator(reportPath);
    const NativeString backupName = NameAfterLastSeparator(BackupFileName(reportPath));
    const NativeString folderPart = reportPath.substr(0, reportPath.size() - reportName.size());
    std::vector<NativeString> leftovers;
    for (const NativeString& name : namesBeside) {
        const std::optional<NativeString> owner = LeftoverOwner(name);
        if (owner && (*owner == reportName || *owner == backupName))
            leftovers.push_back(folderPart + name);
    }
    return leftovers;
}

std::vector<NativeString> RemoveLeftovers(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks)
{
    std::vector<NativeString> kept = LeftoversOf(reportPath, Folder::LeftoverNamesBeside(reportPath));
    if (kept.empty() || !NameIsTaken(reportPath))
        return kept;
    // A second name of the report itself holds nothing else; it is removed before the report is held open.
    std::vector<NativeString> others;
    for (const NativeString& leftover : kept) {
        if (!RemoveSecondName(leftover, reportPath))
            others.push_back(leftover);
    }
    if (others.empty())
        return others;
    InputFile report(reportPath);
    const RecordLayout layout = RecordLayoutFor(BackupFileName(reportPath));
    std::vector<NativeString> foreign;
    for (const NativeString& leftover : others) {
        const bool removed = RemoveLeftoverIf(leftover, [&](const std::function<ByteSource&()>& fromStart) {
            report.Rewind();
            if (BeginsTheReport(report, fromStart()))
                return true;
            report.Rewind();
            SourceFile<InputFile> reportSource(report);
            const ComparisonResult conversion =
                CompareWithConversion(reportSource, report.Size(), fromStart(), layout, progress, blocks,
                                      ConvertedFileComparison::Extent::WholeConversion);
            return conversion.matches || conversion.incomplete;
        });
        if (!removed)
            foreign.push_back(leftover);
    }
    report.CheckUnchanged();
    return foreign;
}
