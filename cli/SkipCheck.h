#ifndef JAROKONV_SKIP_CHECK_H
#define JAROKONV_SKIP_CHECK_H

#include "base/NativeString.h"
#include "run/RunBlocks.h"

#include <optional>

// Why amconv leaves a file alone unless forced.
enum class SkipReason {
    NotAReportName,    // the name does not end in .AM and one more character (any letter case)
    Backup,            // the name is one that BackupFileName makes, and its report is there
    ConvertedAlready,  // the report's backup is there and the report is exactly its conversion (as --verify checks)
    LooksConverted,    // no backup, and --info would say "looks converted": converting again would insert the
                       // blanks twice
};

// Whether the name (after its last separator) ends in ".AM" and one more character, in any letter case.
bool HasReportName(const NativeString& path);

// The reason to skip a file, or nothing. What a stopped run left (a backup without its report, an
// incomplete conversion) fails, with what to do (see StoppedRuns.h). The name is looked at first, so a
// backup or another kind of file is never read; the reading shows no progress, so that the bar shows the
// conversion alone. Throws EInOutError when a file cannot be read, as a conversion would.
// The file is read through the batch's blocks.
std::optional<SkipReason> ReasonToSkip(const NativeString& reportPath, RunBlocks& blocks);

#endif
