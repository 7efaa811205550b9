// A stand-in for another program that acts at the exact moment after amconv renames a report: loaded with
// LD_PRELOAD, it lets the real rename happen, then moves the file named by JAROKONV_TEST_TO_BACKUP over the
// new backup name, or the one named by JAROKONV_TEST_TO_REPORT to the report's old name, as any user with
// write access to the folder could.
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned);
    static const Rename realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    const int result = realRename(fromFolder, from, toFolder, to, flags);
    if (result == 0) {
        if (const char* toBackup = std::getenv("JAROKONV_TEST_TO_BACKUP"))
            std::rename(toBackup, to);
        if (const char* toReport = std::getenv("JAROKONV_TEST_TO_REPORT"))
            std::rename(toReport, from);
    }
    return result;
}
