#ifndef JAROKONV_SKIP_CHECK_H
#define JAROKONV_SKIP_CHECK_H

#include "base/NativeString.h"
#include "platform/FileLayer.h"
#include "run/RunBlocks.h"

#include <optional>

// Why amconv leaves a file alone unless forced: "a backup" when the name is one that BackupFileName makes
// and its report is there; "converted already" when the report's backup is there and the report is
// exactly its conversion (as --verify checks); without a backup, "looks converted already" when --info
// would say "looks converted" (converting it again would insert the blanks twice); nothing otherwise. What
// a stopped run left (a backup without its report, an incomplete conversion) fails, with what to do (see
// StoppedRuns.h). The name is looked at first, before the file is opened, so a backup is never converted;
// then what the report holds, through the open the conversion goes on with, and its backup's conversion
// when it has one.

// The reason its name gives.
std::optional<NativeString> ReasonToSkipByName(const NativeString& reportPath);

// The reason what the open report at reportPath holds gives. The reading shows no progress, so that the bar
// shows the conversion alone, and goes through the batch's blocks. Throws EInOutError when a file cannot
// be read, as a conversion would.
std::optional<NativeString> ReasonToSkipByContent(InputFile& report, const NativeString& reportPath, RunBlocks& blocks);

#endif
