// A stand-in for a file system's answer to amconv's leases: loaded with LD_PRELOAD, it fails F_SETLEASE with
// the errno value in JAROKONV_TEST_LEASE_ERROR (every lease) or JAROKONV_TEST_WRITE_LEASE_ERROR (write leases
// only), as a file system without leases, or one whose file another program has open, answers. With
// JAROKONV_TEST_FILE_SYSTEM=nfs, fstatfs says the file is on NFS.
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/vfs.h>

namespace {

// The errno value the variable holds, or 0 when it is not set.
int ErrorIn(const char* variable)
{
    const char* value = std::getenv(variable);
    return value == nullptr ? 0 : std::atoi(value);
}

}  // namespace

extern "C" int fcntl(int file, int command, ...)
{
    using Fcntl = int (*)(int, int, ...);
    static const Fcntl realFcntl = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl"));
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (command == F_SETLEASE) {
        const std::intptr_t lease = reinterpret_cast<std::intptr_t>(argument);
        const int error = lease == F_WRLCK && ErrorIn("JAROKONV_TEST_WRITE_LEASE_ERROR") != 0
                              ? ErrorIn("JAROKONV_TEST_WRITE_LEASE_ERROR")
                              : (lease != F_UNLCK ? ErrorIn("JAROKONV_TEST_LEASE_ERROR") : 0);
        if (error != 0) {
            errno = error;
            return -1;
        }
    }
    return realFcntl(file, command, argument);
}

extern "C" int fstatfs(int file, struct statfs* system)
{
    using Fstatfs = int (*)(int, struct statfs*);
    static const Fstatfs realFstatfs = reinterpret_cast<Fstatfs>(dlsym(RTLD_NEXT, "fstatfs"));
    const int result = realFstatfs(file, system);
    const char* fileSystem = std::getenv("JAROKONV_TEST_FILE_SYSTEM");
    if (result == 0 && fileSystem != nullptr && std::strcmp(fileSystem, "nfs") == 0)
        system->f_type = 0x6969;
    return result;
}
