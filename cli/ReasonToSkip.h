#ifndef JAROKONV_REASON_TO_SKIP_H
#define JAROKONV_REASON_TO_SKIP_H

#include "base/NativeString.h"
#include "platform/FileLayer.h"
#include "run/RunBlocks.h"

#include <optional>

// Why amconv leaves a file alone unless forced.
enum class SkipReason {
    SymbolicLink,      // the name is a symbolic link, and links are not followed
    NotAReportName,    // the name does not end in .AM and one more character (any letter case)
    Backup,            // the name is one that BackupFileName makes, and its report is there
    ConvertedAlready,  // the report's backup is there and the report is exactly its conversion (as --verify checks)
    LooksConverted,    // no backup, and --info would say "looks converted": converting again would insert the
                       // blanks twice
};

// Whether the name (after its last separator) ends in ".AM" and one more character, in any letter case (see
// ReportExtensionStart).
bool HasReportName(const NativeString& path);

// The reason to skip a file that its name gives, or nothing; looked at before the file is opened, so a
// backup or another kind of file is never read. What a stopped run left without its report fails, with
// what to do (see StoppedRuns.h). With `followLinks`, a name that is a symbolic link gives nothing here: the
// file it points to is judged by its own name once the conversion holds it open.
std::optional<SkipReason> ReasonToSkipByName(const NativeString& reportPath, bool followLinks);

// The reason what the open report at reportPath holds gives, through the open the conversion goes on with,
// and its backup's conversion when it has one (a matching pair is flushed first: it is passed over as done).
// An incomplete conversion fails (see StoppedRuns.h), and so does a report beside a backup of another
// (EarlierBackupFailure). The reading shows no progress, so that the bar shows
// the conversion alone, and goes through the batch's blocks. Throws EInOutError when a file cannot be read,
// as a conversion would.
std::optional<SkipReason> ReasonToSkipByContent(InputFile& report, const NativeString& reportPath, RunBlocks& blocks);

#endif
