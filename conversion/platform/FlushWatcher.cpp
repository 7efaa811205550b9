/*
 * Holds one process-wide watcher; each reported flush goes to it, or nowhere while none is set.
 */
#include "platform/FlushWatcher.h"

#include <atomic>

namespace {

std::atomic<FlushWatcher> currentWatcher{nullptr};

}  // namespace

void SetFlushWatcher(FlushWatcher watcher) { currentWatcher = watcher; }

void ReportFlushed(const NativeString& path)
{
    // Loaded once into a local, so a concurrent SetFlushWatcher(nullptr) cannot turn the checked
    // pointer null before the call.
    if (const FlushWatcher watcher = currentWatcher)
        watcher(path);
}
