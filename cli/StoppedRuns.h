#ifndef JAROKONV_STOPPED_RUNS_H
#define JAROKONV_STOPPED_RUNS_H

#include "base/NativeString.h"
#include "base/ProgressSink.h"
#include "pipeline/ConvertedFileComparison.h"
#include "run/VerifyReportFile.h"
#include "run/RunBlocks.h"

#include <cstdint>
#include <stdexcept>

// What a conversion in place leaves when it is stopped where it cannot undo itself (a power cut, kill -9):
// a backup without its report, or a report that is an exact beginning of its backup's conversion. amconv
// names both and fails for them, never skips them; --restore mends both.
struct StoppedRun {
    enum class Kind {
        ReportMissing,  // a report name whose backup is there, the report itself gone
        LoneBackup,     // a backup name whose report is gone
        Incomplete,     // a report that is an exact beginning of its backup's conversion
    };
    Kind kind = Kind::Incomplete;
    NativeString reportPath;  // what `amconv --restore` takes
    NativeString backupPath;
    std::uint64_t endsAt = 0;          // Incomplete: where the report ends, counted from 0
    std::uint64_t conversionSize = 0;  // Incomplete: the size the whole conversion has
};

// A file a stopped run left, refused; what() is its text in the language in use.
class StoppedRunError : public std::runtime_error {
public:
    explicit StoppedRunError(const StoppedRun& state);
    const StoppedRun& State() const { return state_; }

private:
    StoppedRun state_;
};

// "incomplete conversion, ends at byte N of M; run `amconv --restore R.AMB`" and the others, in the language
// in use, names made printable.
NativeString StoppedRunText(const StoppedRun& state);

// The state an incomplete conversion of `reportPath` is in.
StoppedRun IncompleteConversion(const NativeString& reportPath, const ComparisonResult& check);

// The name --json gives the state ("incomplete-conversion", "report-missing", "backup-without-report").
const char* StoppedRunKey(StoppedRun::Kind kind);

// Fails (StoppedRunError) when `path` is one name of a pair a stopped run left without its report: a backup
// name whose report is missing, or a missing report whose backup is there. Reads no file.
void RefuseStoppedRunByName(const NativeString& path);

// The same, and with `compareWithBackup`, a report is also compared with the conversion of its backup, and
// an incomplete conversion fails the same way; returns how the report stands against its backup (NoBackup
// when not compared).
BackupState RefuseStoppedRun(const NativeString& path, bool compareWithBackup, ProgressSink& progress, RunBlocks& blocks);

#endif
