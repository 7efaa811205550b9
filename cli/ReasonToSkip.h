#ifndef JAROKONV_REASON_TO_SKIP_H
#define JAROKONV_REASON_TO_SKIP_H

#include "FileTask.h"
#include "run/LeaveAlone.h"

// How amconv words a file left alone for a reason the run found (see run/LeaveAlone.h): a note, and for
// --json the reason's name ("symbolic-link", "not-a-report-name", "backup", "converted-already",
// "looks-converted"). A reason the user must act on, not one that says the file is done already, is a
// warning that --quiet shows.
TaskOutcome SkippedOutcome(SkipReason reason);

#endif
