#ifndef JAROKONV_RESTORE_REPORT_FILE_H
#define JAROKONV_RESTORE_REPORT_FILE_H

#include "pipeline/ConvertedFileComparison.h"
#include "base/NativeString.h"
#include "base/ProgressSink.h"
#include "run/RunBlocks.h"

// Puts the backup back under reportPath, only when that loses nothing: the report verifies against its
// backup, or is an incomplete conversion of it (every byte it holds is in the backup), and is removed; or
// the report is missing. Otherwise nothing is changed and the comparison says where they differ. The restored
// file is the backup itself, renamed back, never over another file; a backup without its report that is a
// symbolic link is refused (681), as a link is wherever a run would move it. Throws EInOutError as a
// conversion does.
ComparisonResult RestoreReportFile(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks);

#endif
