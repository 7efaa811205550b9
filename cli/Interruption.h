#ifndef JAROKONV_INTERRUPTION_H
#define JAROKONV_INTERRUPTION_H

#include "base/NativeString.h"

// A request from outside to stop amconv: on POSIX SIGINT, SIGTERM, SIGHUP, or a SIGPIPE that another
// process sent (one raised by amconv's own write to a closed pipe is only that write's failure); on Windows
// Ctrl+C, Ctrl+Break, or the console closing, the user logging off or the system shutting down. It is only
// noted when it comes; the run in progress sees it at its next line or block read (inside a long line
// too), fails with CancelledCode and undoes itself, and the batch ends there. A write to standard output or
// error that waits for a reader is given up once it came (see WriteText).

// Installs the handlers; once, before any file is touched.
void WatchForInterruption();

// The exit status an interruption asks for, as a shell gives a program ended by the signal (128 + its
// number: 130 for SIGINT, 143 for SIGTERM); 0 while there is none.
int InterruptionStatus();

// What interrupted, as the user would name it: "SIGTERM", "Ctrl+C", or on Windows the console closing, in
// the language in use.
NativeString InterruptionName();

// Throws EInOutError(CancelledCode) once an interruption came: a run stops at its next line or block.
void ThrowIfInterrupted();

#endif
