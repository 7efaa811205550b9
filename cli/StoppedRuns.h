#ifndef JAROKONV_STOPPED_RUNS_H
#define JAROKONV_STOPPED_RUNS_H

#include "base/NativeString.h"
#include "base/ProgressSink.h"
#include "pipeline/ConvertedFileComparison.h"
#include "run/RunBlocks.h"

// What a conversion in place leaves when it is stopped where it cannot undo itself (a power cut, kill -9):
// a backup without its report, or a report that is an exact beginning of its backup's conversion. amconv
// names both and fails for them, never skips them; --restore mends both.

// "incomplete conversion, ends at byte N of M; run `amconv --restore R.AMB`"
NativeString IncompleteConversionText(const NativeString& reportPath, const ConversionCheck& check);

// Fails (std::runtime_error, with the text and the hint) when `path` is one name of a pair a stopped run
// left without its report: a backup name whose report is missing, or a missing report whose backup is
// there. Reads no file.
void RefuseStoppedRunByName(const NativeString& path);

// The same, and with `compareWithBackup`, a report is also compared with the conversion of its backup, and
// an incomplete conversion fails the same way.
void RefuseStoppedRun(const NativeString& path, bool compareWithBackup, ProgressSink& progress, RunBlocks& blocks);

#endif
