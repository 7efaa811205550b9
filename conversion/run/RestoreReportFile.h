#ifndef JAROKONV_RESTORE_REPORT_FILE_H
#define JAROKONV_RESTORE_REPORT_FILE_H

#include "pipeline/ConvertedFileComparison.h"
#include "base/NativeString.h"
#include "base/ProgressSink.h"
#include "run/RunBlocks.h"

#include <vector>

// Puts the backup back under reportPath, only when that loses nothing: the report verifies against its
// backup, or is an incomplete conversion of it (every byte it holds is in the backup), and is removed; or
// the report is missing. Otherwise nothing is changed and the comparison says where they differ. The restored
// file is the backup itself, renamed back, never over another file; a backup without its report that is a
// symbolic link is refused (681), as a link is wherever a run would move it. Throws EInOutError as a
// conversion does.
ComparisonResult RestoreReportFile(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks);

// The files a stopped run left beside reportPath (see base/LeftoverNames.h): those of `namesBeside` (names
// in its folder, as Folder::LeftoverNamesBeside gives them) named after the report or after its backup, as paths.
std::vector<NativeString> LeftoversOf(const NativeString& reportPath, const std::vector<NativeString>& namesBeside);

// Removes each file a stopped run left beside reportPath whose every byte is in the report as it is now:
// an exact beginning of it or of its conversion (zero bytes after that beginning count as never written,
// as a crash leaves them). Returns those it left, which hold something else; with the report missing, all.
// Throws EInOutError as a restore does.
std::vector<NativeString> RemoveLeftovers(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks);

#endif
