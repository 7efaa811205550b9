// A stand-in for another program that opens amconv's new file while it is written: loaded with LD_PRELOAD,
// right after amconv's first write to a file (not a standard stream) it opens the file named by
// JAROKONV_TEST_OPEN_FOR_WRITING and writes over its first byte, as a program copying a new export onto the
// name would, or opens the one named by JAROKONV_TEST_OPEN_FOR_READING, as a reader would. Neither waits:
// an open that a lease holds up is given up, though the attempt alone breaks the lease.
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" ssize_t write(int file, const void* data, size_t count)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write realWrite = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    static bool acted = false;
    const ssize_t written = realWrite(file, data, count);
    if (file > 2 && !acted) {
        acted = true;
        if (const char* toWrite = std::getenv("JAROKONV_TEST_OPEN_FOR_WRITING")) {
            const int other = open(toWrite, O_WRONLY | O_NONBLOCK);
            if (other >= 0 && pwrite(other, "#", 1, 0) != 1)
                std::abort();
        }
        if (const char* toRead = std::getenv("JAROKONV_TEST_OPEN_FOR_READING"))
            open(toRead, O_RDONLY | O_NONBLOCK);
    }
    return written;
}
