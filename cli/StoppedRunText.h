#ifndef JAROKONV_STOPPED_RUN_TEXT_H
#define JAROKONV_STOPPED_RUN_TEXT_H

#include "base/NativeString.h"
#include "run/StoppedRuns.h"

// How amconv words what a stopped run left (see run/StoppedRuns.h): it names each state and fails for it,
// never skips it; --restore mends each.

// "incomplete conversion, ends at byte N of M; run `amconv --restore R.AMB`" and the others, in the language
// in use, names made printable.
NativeString StoppedRunText(const StoppedRun& state);

// The name --json gives the state ("incomplete-conversion", "report-missing", "backup-without-report",
// "swapped", "one-file-under-both-names", "leftover", "leftover-kept").
const char* StoppedRunKey(StoppedRun::Kind kind);

// The code a failure for the state gives: the code the window meets in the same folder, so that a script
// selecting failures by their code finds it (the backup's name is taken beside an incomplete conversion, the
// report is missing beside a lone backup).
int StoppedRunCode(StoppedRun::Kind kind);

#endif
