#ifndef JAROKONV_STOPPED_RUNS_H
#define JAROKONV_STOPPED_RUNS_H

#include "base/NativeString.h"
#include "base/ProgressSink.h"
#include "pipeline/ConvertedFileComparison.h"
#include "run/ReportSummary.h"
#include "run/VerifyReportFile.h"
#include "run/RunBlocks.h"

#include <cstdint>
#include <stdexcept>

// What a conversion in place, or a restore, leaves when it is stopped where it cannot undo itself (a power
// cut, kill -9): a backup without its report, a report that is an exact beginning of its backup's
// conversion, the two files each under the other's name, or one file under both names. A run that finds one
// fails for it (StoppedRunError), never passes it over, and leaves the words to its caller; a restore mends each.
struct StoppedRun {
    enum class Kind {
        ReportMissing,  // a report name whose backup is there, the report itself gone
        LoneBackup,     // a backup name whose report is gone
        Incomplete,     // a report that is an exact beginning of its backup's conversion
        Swapped,        // the original under the report's name, its conversion (or a beginning) under the backup's
        OneFile,        // the report and its backup are one file (a rename by link and unlink, stopped between)
        Leftover,       // a file of a run's own left beside the report (see base/LeftoverNames.h)
        LeftoverKept,   // such a file that --restore left, as not every byte of it is in the report
    };
    Kind kind = Kind::Incomplete;
    NativeString reportPath;  // what `amconv --restore` takes
    NativeString backupPath;
    NativeString shownPath;     // OneFile: the name given, whose other name the line gives
    NativeString leftoverPath;  // Leftover, LeftoverKept: the file left
    std::uint64_t endsAt = 0;          // Incomplete: where the report ends, counted from 0
    std::uint64_t conversionSize = 0;  // Incomplete: the size the whole conversion has
};

// A file a stopped run left, refused: State() says what was found, for the caller to word.
class StoppedRunError : public std::runtime_error {
public:
    explicit StoppedRunError(const StoppedRun& state) : std::runtime_error("what a stopped run left"), state_(state) {}
    const StoppedRun& State() const { return state_; }

private:
    StoppedRun state_;
};

// A report beside a backup whose conversion it is not and which holds no converted record: most often a new
// month's export beside last month's backup. Converting it would need the backup's name, and restoring it
// would put last month's report back; the way on is to move the backup out of the folder.
class EarlierBackupError : public std::runtime_error {
public:
    explicit EarlierBackupError(const NativeString& reportPath)
        : std::runtime_error("an earlier backup beside a new report"), reportPath_(reportPath)
    {
    }
    const NativeString& ReportPath() const { return reportPath_; }

private:
    NativeString reportPath_;
};

// Whether a report that differs from its backup's conversion is such a new export: not one of its records
// holds the blanks a conversion inserts (a file without records changes nothing but its line breaks either way).
inline bool LooksLikeANewExport(const ReportSummary& report) { return report.convertedRecords == 0; }

// The state an incomplete conversion of `reportPath` is in.
StoppedRun IncompleteConversion(const NativeString& reportPath, const ComparisonResult& check);

// The state of a pair whose original is under the report's name and its conversion under the backup's.
StoppedRun SwappedPair(const NativeString& reportPath);

// --verify's comparison of the report at reportPath with its backup's conversion and, when they differ,
// whether the report looks like such a new export, both read through one open of the report. A pair each
// under the other's name fails (StoppedRunError).
struct PairCheck {
    ComparisonResult result;
    bool newExport = false;
};
PairCheck CheckPair(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks);

// The state of a file of a run's own beside reportPath that --restore left, not every byte of it being in
// the report.
StoppedRun LeftoverKept(const NativeString& reportPath, const NativeString& leftoverPath);

// Fails (StoppedRunError) when `path` is one name of a pair a stopped run left without its report (a backup
// name whose report is missing, or a missing report whose backup is there), or of one file under both names,
// or has a file of a run's own left beside it. Reads no file; lists each folder once, until
// ForgetListedFolders.
void RefuseStoppedRunByName(const NativeString& path);

// Lets the next look list each folder again: a batch lists a folder once for all its files, and a new batch
// in the same process (amconv's start, a test's next case) must see what was left there since.
void ForgetListedFolders();

// The same, and with `compareWithBackup`, a report is also compared with the conversion of its backup, and
// an incomplete conversion, or a pair each under the other's name, fails the same way; returns how the
// report stands against its backup (NoBackup when not compared).
BackupState RefuseStoppedRun(const NativeString& path, bool compareWithBackup, ProgressSink& progress,
                             RunBlocks& blocks);

#endif
