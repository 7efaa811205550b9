#ifndef JAROKONV_SKIP_CHECK_H
#define JAROKONV_SKIP_CHECK_H

#include "base/NativeString.h"
#include "run/RunBlocks.h"

#include <optional>

// Why amconv leaves a file alone unless forced: "a backup" when the name is one that BackupFileName makes
// and its report is there; "converted already" when the report's backup is there and the report is
// exactly its conversion (as --verify checks); without a backup, "looks converted already" when --info
// would say "looks converted" (converting it again would insert the blanks twice); nothing otherwise. What
// a stopped run left (a backup without its report, an incomplete conversion) fails, with what to do (see
// StoppedRuns.h). A backup is never read; the reading shows no progress, so that the bar shows the
// conversion alone. Throws EInOutError when a file cannot be read, as a conversion would.
// The file is read through the batch's blocks.
std::optional<NativeString> ReasonToSkip(const NativeString& reportPath, RunBlocks& blocks);

#endif
