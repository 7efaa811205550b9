#include "run/StoppedRuns.h"

#include "platform/FileLayer.h"
#include "rules/RecordRules.h"
#include "base/PathSeparators.h"
#include "run/Folder.h"
#include "run/RestoreReportFile.h"
#include "run/VerifyReportFile.h"

#include <map>
#include <string>

namespace {

// A state of the report at reportPath, named by that path.
StoppedRun StateOfReport(StoppedRun::Kind kind, const NativeString& reportPath)
{
    StoppedRun state;
    state.kind = kind;
    state.reportPath = reportPath;
    state.backupPath = BackupFileName(reportPath);
    state.shownPath = reportPath;
    return state;
}

// The names of the files of a run's own in each folder listed, until ForgetListedFolders.
std::map<NativeString, std::vector<NativeString>> listedFolders;

// The names of the files of a run's own in the folder of `path`; each folder is listed once, as a batch
// names the files of a folder one after the other.
const std::vector<NativeString>& LeftoverNamesCached(const NativeString& path)
{
    const NativeString folder = FolderPartWithSeparator(path);
    auto found = listedFolders.find(folder);
    if (found == listedFolders.end())
        found = listedFolders.emplace(folder, Folder::LeftoverNamesBeside(path)).first;
    return found->second;
}

void RefuseLeftovers(StoppedRun state)
{
    const std::vector<NativeString> leftovers = LeftoversOf(state.reportPath, LeftoverNamesCached(state.reportPath));
    if (leftovers.empty())
        return;
    state.kind = StoppedRun::Kind::Leftover;
    state.leftoverPath = leftovers.front();
    throw StoppedRunError(state);
}

}  // namespace

StoppedRun IncompleteConversion(const NativeString& reportPath, const ComparisonResult& check)
{
    StoppedRun state = StateOfReport(StoppedRun::Kind::Incomplete, reportPath);
    state.endsAt = check.firstDifference;
    state.conversionSize = check.conversionSize;
    return state;
}

void ForgetListedFolders() { listedFolders.clear(); }

void RefuseStoppedRunByName(const NativeString& path)
{
    StoppedRun state;
    state.shownPath = path;
    if (IsBackupFileName(path)) {
        state.kind = StoppedRun::Kind::LoneBackup;
        state.reportPath = ReportFileNameOf(path);
        state.backupPath = path;
        if (!NameIsTaken(state.reportPath))
            throw StoppedRunError(state);
    } else {
        state.kind = StoppedRun::Kind::ReportMissing;
        state.reportPath = path;
        state.backupPath = BackupFileName(path);
        if (!NameIsTaken(path)) {
            if (NameIsTaken(state.backupPath))
                throw StoppedRunError(state);
            RefuseLeftovers(state);
            return;
        }
    }
    if (NamesHoldOneFile(state.backupPath, state.reportPath)) {  // the backup first: mostly there is none
        state.kind = StoppedRun::Kind::OneFile;
        throw StoppedRunError(state);
    }
    RefuseLeftovers(state);
}

StoppedRun LeftoverKept(const NativeString& reportPath, const NativeString& leftoverPath)
{
    StoppedRun state = StateOfReport(StoppedRun::Kind::LeftoverKept, reportPath);
    state.leftoverPath = leftoverPath;
    return state;
}

StoppedRun SwappedPair(const NativeString& reportPath)
{
    return StateOfReport(StoppedRun::Kind::Swapped, reportPath);
}

BackupState RefuseStoppedRun(const NativeString& path, bool compareWithBackup, ProgressSink& progress,
                             RunBlocks& blocks)
{
    RefuseStoppedRunByName(path);
    if (!compareWithBackup || IsBackupFileName(path) || !NameIsTaken(path))
        return BackupState::NoBackup;
    const BackupComparison comparison = CompareWithBackup(path, progress, blocks);
    if (comparison.state == BackupState::Incomplete)
        throw StoppedRunError(IncompleteConversion(path, comparison.result));
    if (comparison.state == BackupState::Swapped)
        throw StoppedRunError(SwappedPair(path));
    return comparison.state;
}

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
