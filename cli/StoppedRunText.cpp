#include "StoppedRunText.h"

#include "Messages.h"
#include "PrintableName.h"
#include "RowTable.h"
#include "base/ErrorCodes.h"


namespace {

// Each state once: its words, its --json name and its code.
struct StoppedRunRow {
    StoppedRun::Kind kind;
    MessageId text;
    const char* key;
    int code;
};
const StoppedRunRow StoppedRunRows[] = {
    {StoppedRun::Kind::ReportMissing, MessageId::ReportMissing, "report-missing", FileNotFoundCode},
    {StoppedRun::Kind::LoneBackup, MessageId::BackupWithoutReport, "backup-without-report", FileNotFoundCode},
    {StoppedRun::Kind::Incomplete, MessageId::IncompleteConversion, "incomplete-conversion", AlreadyExistsCode},
    {StoppedRun::Kind::Swapped, MessageId::SwappedPair, "swapped", FileNotFoundCode},
    {StoppedRun::Kind::OneFile, MessageId::OneFileUnderBothNames, "one-file-under-both-names", FileNotFoundCode},
    {StoppedRun::Kind::Leftover, MessageId::LeftoverBeside, "leftover", FileNotFoundCode},
    {StoppedRun::Kind::LeftoverKept, MessageId::LeftoverKept, "leftover-kept", FileNotFoundCode},
};

const StoppedRunRow& RowOf(StoppedRun::Kind kind) { return RowWith(StoppedRunRows, &StoppedRunRow::kind, kind); }

}  // namespace

NativeString StoppedRunText(const StoppedRun& state)
{
    // OneFile: the line gives the name that was not the one given.
    const NativeString& other = state.shownPath == state.backupPath ? state.reportPath : state.backupPath;
    return Text(RowOf(state.kind).text, {{"file", PrintableName(state.reportPath)},
                                         {"backup", PrintableName(state.backupPath)},
                                         {"other", PrintableName(other)},
                                         {"leftover", PrintableName(state.leftoverPath)},
                                         {"byte", NumberText(state.endsAt)},
                                         {"size", NumberText(state.conversionSize)}});
}

const char* StoppedRunKey(StoppedRun::Kind kind) { return RowOf(kind).key; }

int StoppedRunCode(StoppedRun::Kind kind) { return RowOf(kind).code; }
