// A stand-in for a disk that loses a write: loaded with LD_PRELOAD, fsync and a sync_file_range that waits
// for the write fail with EIO, as the system reports a write it could not put on the disk, for descriptors
// whose file or folder has the name in JAROKONV_TEST_FAIL_FSYNC ("NAME", the last part of its path): every
// one, or with "NAME:N" from the Nth such call for that name on (the first is 1). JAROKONV_TEST_FSYNC_ERROR
// names another errno value to fail with, by number (a stale NFS handle, a timeout).
#include "OpenFileName.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

bool NamedToFail(int descriptor)
{
    const char* setting = std::getenv("JAROKONV_TEST_FAIL_FSYNC");
    if (!setting)
        return false;
    const std::string failing(setting, std::strcspn(setting, ":"));
    const long firstFailing = setting[failing.size()] == ':' ? std::atol(setting + failing.size() + 1) : 1;
    const std::string name = NameOfOpenFile(descriptor);
    if (name.empty())
        return false;
    static long seen = 0;
    return failing == name && ++seen >= firstFailing;
}

int FailureError()
{
    const char* chosen = std::getenv("JAROKONV_TEST_FSYNC_ERROR");
    return chosen ? std::atoi(chosen) : EIO;
}

}  // namespace

extern "C" int sync_file_range(int descriptor, off64_t offset, off64_t count, unsigned int flags)
{
    using SyncFileRange = int (*)(int, off64_t, off64_t, unsigned int);
    static const SyncFileRange realSyncFileRange = reinterpret_cast<SyncFileRange>(dlsym(RTLD_NEXT, "sync_file_range"));
    if ((flags & SYNC_FILE_RANGE_WAIT_AFTER) != 0 && NamedToFail(descriptor)) {
        errno = FailureError();
        return -1;
    }
    return realSyncFileRange(descriptor, offset, count, flags);
}

extern "C" int fsync(int descriptor)
{
    using Fsync = int (*)(int);
    static const Fsync realFsync = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (NamedToFail(descriptor)) {
        errno = FailureError();
        return -1;
    }
    return realFsync(descriptor);
}
