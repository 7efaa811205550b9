#include "StoppedRuns.h"

#include "FailureText.h"
#include "PrintableName.h"
#include "Messages.h"
#include "platform/FileLayer.h"
#include "rules/RecordRules.h"
#include "base/PathSeparators.h"
#include "run/RestoreReportFile.h"
#include "run/VerifyReportFile.h"

#include <map>
#include <string>

namespace {

NativeString Number(std::uint64_t number) { return FromUtf8(std::to_string(number)); }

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

// The names of the files of a run's own in the folder of `path`; each folder is listed once, as a batch
// names the files of a folder one after the other.
const std::vector<NativeString>& LeftoverNamesCached(const NativeString& path)
{
    static std::map<NativeString, std::vector<NativeString>> byFolder;
    const NativeString folder = path.substr(0, path.size() - NameAfterLastSeparator(path).size());
    auto found = byFolder.find(folder);
    if (found == byFolder.end())
        found = byFolder.emplace(folder, LeftoverNamesBeside(path)).first;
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

StoppedRunError::StoppedRunError(const StoppedRun& state)
    : std::runtime_error(ToUtf8(StoppedRunText(state))), state_(state)
{
}

NativeString StoppedRunText(const StoppedRun& state)
{
    const NativeString report = PrintableName(state.reportPath);
    const NativeString backup = PrintableName(state.backupPath);
    switch (state.kind) {
    case StoppedRun::Kind::ReportMissing:
        return Text(MessageId::ReportMissing, {{"file", report}, {"backup", backup}});
    case StoppedRun::Kind::LoneBackup:
        return Text(MessageId::BackupWithoutReport, {{"file", report}});
    case StoppedRun::Kind::Swapped:
        return Text(MessageId::SwappedPair, {{"file", report}, {"backup", backup}});
    case StoppedRun::Kind::OneFile: {
        const NativeString& other = state.shownPath == state.backupPath ? state.reportPath : state.backupPath;
        return Text(MessageId::OneFileUnderBothNames, {{"file", report}, {"other", PrintableName(other)}});
    }
    case StoppedRun::Kind::Leftover:
        return Text(MessageId::LeftoverBeside, {{"file", report}, {"leftover", PrintableName(state.leftoverPath)}});
    case StoppedRun::Kind::LeftoverKept:
        return Text(MessageId::LeftoverKept, {{"file", report}, {"leftover", PrintableName(state.leftoverPath)}});
    case StoppedRun::Kind::Incomplete:
        break;
    }
    return Text(MessageId::IncompleteConversion,
                {{"file", report}, {"byte", Number(state.endsAt)}, {"size", Number(state.conversionSize)}});
}

StoppedRun IncompleteConversion(const NativeString& reportPath, const ComparisonResult& check)
{
    StoppedRun state = StateOfReport(StoppedRun::Kind::Incomplete, reportPath);
    state.endsAt = check.firstDifference;
    state.conversionSize = check.conversionSize;
    return state;
}

const char* StoppedRunKey(StoppedRun::Kind kind)
{
    switch (kind) {
    case StoppedRun::Kind::ReportMissing:
        return "report-missing";
    case StoppedRun::Kind::LoneBackup:
        return "backup-without-report";
    case StoppedRun::Kind::Swapped:
        return "swapped";
    case StoppedRun::Kind::OneFile:
        return "one-file-under-both-names";
    case StoppedRun::Kind::Leftover:
        return "leftover";
    case StoppedRun::Kind::LeftoverKept:
        return "leftover-kept";
    case StoppedRun::Kind::Incomplete:
        break;
    }
    return "incomplete-conversion";
}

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
