// A stand-in for a signal that comes while amconv reads a report: loaded with LD_PRELOAD, the Nth read of
// a descriptor whose file has the name in JAROKONV_TEST_SIGNAL_AT_READ ("NAME:N", the last part of its
// path) sends this process SIGTERM once it has read. Every later read of that file fails with EIO: a run
// that reads on after the signal then ends as a failure (I/O error 1117) instead of as a stop.
#include "OpenFileName.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

bool IsTheNamedFile(int descriptor, const std::string& named)
{
    const std::string name = NameOfOpenFile(descriptor);
    return !name.empty() && name == named;
}

}  // namespace

extern "C" ssize_t read(int descriptor, void* buffer, size_t count)
{
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read realRead = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    const char* setting = std::getenv("JAROKONV_TEST_SIGNAL_AT_READ");
    if (setting == nullptr)
        return realRead(descriptor, buffer, count);
    const std::string named(setting, std::strcspn(setting, ":"));
    const long signalAt = setting[named.size()] == ':' ? std::atol(setting + named.size() + 1) : 1;
    if (!IsTheNamedFile(descriptor, named))
        return realRead(descriptor, buffer, count);
    static long reads = 0;
    if (++reads > signalAt) {
        errno = EIO;
        return -1;
    }
    const ssize_t result = realRead(descriptor, buffer, count);
    if (reads == signalAt)
        kill(getpid(), SIGTERM);
    return result;
}
