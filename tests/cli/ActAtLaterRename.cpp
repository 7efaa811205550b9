// A stand-in for another program acting on a file that amconv converted earlier in a batch while it converts
// a later one: loaded with LD_PRELOAD, right after amconv renames the report named by
// JAROKONV_TEST_AT_RENAME_OF to its backup name, it moves the file named by JAROKONV_TEST_MOVE ("FROM=TO"),
// removes the one named by JAROKONV_TEST_REMOVE, or writes over the first byte of the one named by
// JAROKONV_TEST_REWRITE, a few clock ticks later (a write in the tick of amconv's own would leave the file's
// times as they were), without waiting (an open that a lease holds up is given up, though the attempt alone
// breaks the lease).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned);
    static const Rename realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    const int result = realRename(fromFolder, from, toFolder, to, flags);
    const char* atRenameOf = std::getenv("JAROKONV_TEST_AT_RENAME_OF");
    if (result != 0 || atRenameOf == nullptr || std::strcmp(from, atRenameOf) != 0)
        return result;
    usleep(50 * 1000);
    if (const char* move = std::getenv("JAROKONV_TEST_MOVE")) {
        const std::string source(move, std::strcspn(move, "="));
        if (rename(source.c_str(), move + source.size() + 1) != 0)
            std::abort();  // the test's premise failed: better no run than a run that proves nothing
    }
    if (const char* remove = std::getenv("JAROKONV_TEST_REMOVE")) {
        if (unlink(remove) != 0)
            std::abort();
    }
    if (const char* rewrite = std::getenv("JAROKONV_TEST_REWRITE")) {
        const int file = open(rewrite, O_WRONLY | O_NONBLOCK);
        if (file < 0 && errno != EWOULDBLOCK)
            std::abort();
        if (file >= 0 && (pwrite(file, "#", 1, 0) != 1 || close(file) != 0))
            std::abort();
    }
    return result;
}
