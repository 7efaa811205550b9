#include "StoppedRuns.h"

#include "FailureText.h"
#include "PrintableName.h"
#include "Messages.h"
#include "platform/FileLayer.h"
#include "rules/RecordRules.h"
#include "run/VerifyReportFile.h"

#include <string>

namespace {

NativeString Number(std::uint64_t number) { return FromUtf8(std::to_string(number)); }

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
    case StoppedRun::Kind::Incomplete:
        break;
    }
    return Text(MessageId::IncompleteConversion,
                {{"file", report}, {"byte", Number(state.endsAt)}, {"size", Number(state.conversionSize)}});
}

StoppedRun IncompleteConversion(const NativeString& reportPath, const ComparisonResult& check)
{
    StoppedRun state;
    state.kind = StoppedRun::Kind::Incomplete;
    state.reportPath = reportPath;
    state.backupPath = BackupFileName(reportPath);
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
    case StoppedRun::Kind::Incomplete:
        break;
    }
    return "incomplete-conversion";
}

void RefuseStoppedRunByName(const NativeString& path)
{
    StoppedRun state;
    if (IsBackupFileName(path)) {
        state.kind = StoppedRun::Kind::LoneBackup;
        state.reportPath = ReportFileNameOf(path);
        state.backupPath = path;
        if (!NameIsTaken(state.reportPath))
            throw StoppedRunError(state);
        return;
    }
    if (!NameIsTaken(path)) {
        state.kind = StoppedRun::Kind::ReportMissing;
        state.reportPath = path;
        state.backupPath = BackupFileName(path);
        if (NameIsTaken(state.backupPath))
            throw StoppedRunError(state);
    }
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
    return comparison.state;
}
