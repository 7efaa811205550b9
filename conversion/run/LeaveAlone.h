#ifndef JAROKONV_LEAVE_ALONE_H
#define JAROKONV_LEAVE_ALONE_H

#include "base/NativeString.h"
#include "base/ProgressSink.h"
#include "run/RunBlocks.h"

#include <optional>

class InputFile;

// Why a report is left alone unless forced: what the run found, for the caller to word.
enum class SkipReason {
    SymbolicLink,      // the name is a symbolic link, and links are not followed
    NotAReportName,    // the name does not end in .AM and one more character (any letter case)
    Backup,            // the name is one that BackupFileName makes, and its report is there
    ConvertedAlready,  // the report's backup is there and the report is exactly its conversion (as --verify checks)
    LooksConverted,    // no backup, and --info would say "looks converted": converting again would insert the
                       // blanks twice
};

// Whether the name (after its last separator) ends in ".AM" and one more character, in any letter case.
bool HasReportName(const NativeString& path);

// The reason to skip a file that its name gives, or nothing; looked at before the file is opened, so a
// backup or another kind of file is never read. What a stopped run left without its report fails, with
// StoppedRunError (see run/StoppedRuns.h). With `followLinks`, a name that is a symbolic link gives nothing
// here: the file it points to is judged by its own name once the conversion holds it open.
std::optional<SkipReason> ReasonToSkipByName(const NativeString& reportPath, bool followLinks);

// The reason the open report at reportPath gives, the path where the open found it: by its own name when it
// was reached through a link (a name looked up apart from the open could lead elsewhere by then), then by
// what it holds and its backup's conversion when it has one (a matching pair is flushed first: it is passed
// over as done). An incomplete conversion fails (StoppedRunError), and so does a report beside a backup of
// another (EarlierBackupError). The reading moves no progress bar, so that the bar shows the conversion
// alone, but stops when `progress` is asked to stop; it goes through the batch's blocks. Throws EInOutError
// when a file cannot be read, as a conversion would.
std::optional<SkipReason> ReasonToSkipOpenReport(InputFile& report, const NativeString& reportPath,
                                                 bool reachedThroughLink, ProgressSink& progress, RunBlocks& blocks);

#endif
