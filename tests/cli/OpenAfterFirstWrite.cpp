// A stand-in for another program that opens amconv's new file while it is written: loaded with LD_PRELOAD,
// right after amconv's first write to a file (not a standard stream) it opens the file named by
// JAROKONV_TEST_OPEN_FOR_WRITING and writes over its first byte, as a program copying a new export onto the
// name would, or opens the one named by JAROKONV_TEST_OPEN_FOR_READING, as a reader would. Neither waits:
// an open that a lease holds up is given up, though the attempt alone breaks the lease.
// JAROKONV_TEST_OPEN_WHEN_CREATED names a file that the other program opens for writing the moment amconv
// creates it, before amconv can take a lease on it; it writes over the first byte after amconv's first write.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The other program's descriptor of the file it opened at its creation.
int openedWhenCreated = -1;

}  // namespace

extern "C" int openat(int folder, const char* name, int flags, ...)
{
    using OpenAt = int (*)(int, const char*, int, ...);
    static const OpenAt realOpenAt = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    const int file = realOpenAt(folder, name, flags, mode);
    const char* whenCreated = std::getenv("JAROKONV_TEST_OPEN_WHEN_CREATED");
    if (file >= 0 && (flags & O_CREAT) != 0 && whenCreated != nullptr && openedWhenCreated < 0 &&
        std::strcmp(name, std::strrchr(whenCreated, '/') ? std::strrchr(whenCreated, '/') + 1 : whenCreated) == 0) {
        openedWhenCreated = open(whenCreated, O_WRONLY);
        if (openedWhenCreated < 0)
            std::abort();  // the test's premise failed: better no run than a run that proves nothing
    }
    return file;
}

extern "C" ssize_t write(int file, const void* data, size_t count)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write realWrite = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    static bool acted = false;
    const ssize_t written = realWrite(file, data, count);
    if (file > 2 && file != openedWhenCreated && !acted) {
        acted = true;
        if (const char* toWrite = std::getenv("JAROKONV_TEST_OPEN_FOR_WRITING")) {
            const int other = open(toWrite, O_WRONLY | O_NONBLOCK);
            if (other >= 0 && pwrite(other, "#", 1, 0) != 1)
                std::abort();
        }
        if (const char* toRead = std::getenv("JAROKONV_TEST_OPEN_FOR_READING"))
            open(toRead, O_RDONLY | O_NONBLOCK);
        if (openedWhenCreated >= 0 && pwrite(openedWhenCreated, "#", 1, 0) != 1)
            std::abort();
    }
    return written;
}
