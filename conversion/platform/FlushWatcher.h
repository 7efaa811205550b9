#ifndef JAROKONV_FLUSH_WATCHER_H
#define JAROKONV_FLUSH_WATCHER_H

#include "base/NativeString.h"

// Where tests see that a run put a file on stable storage before it reported success: a power cut cannot
// be played under Wine. The file layer and restoring a backup report each flush here, right after it
// passed, while a flushed file is still open.

using FlushWatcher = void (*)(const NativeString& path);

// Sets the function called for every flush from now on; nullptr for none (the default).
void SetFlushWatcher(FlushWatcher watcher);

// Called by the layers after each flush that passed, with the path of the file or folder flushed.
void ReportFlushed(const NativeString& path);

#endif
