// A stand-in for another program that acts at the exact moment around amconv's rename of a report: loaded
// with LD_PRELOAD, it lets the real rename happen, then moves the file named by JAROKONV_TEST_TO_BACKUP
// over the new backup name, or the one named by JAROKONV_TEST_TO_REPORT to the report's old name, as any
// user with write access to the folder could. Before the rename, JAROKONV_TEST_RELINK ("LINK=TARGET")
// points the symbolic link LINK at TARGET instead, and JAROKONV_TEST_SAVED_BEFORE moves the file it names
// to the name being renamed (once), and JAROKONV_TEST_OVERWRITE_BEFORE writes over the first byte of the
// file it names, as a program writing to the same file through another path (the folder under a FUSE
// mount) would.
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <unistd.h>

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned);
    static const Rename realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    if (const char* relink = std::getenv("JAROKONV_TEST_RELINK")) {
        const std::string link(relink, std::strcspn(relink, "="));
        unlink(link.c_str());
        if (symlink(relink + link.size() + 1, link.c_str()) != 0)
            std::abort();  // the test's premise failed: better no run than a run that proves nothing
    }
    // Another program saving its own version by rename, just before amconv's rename: once.
    if (const char* saved = std::getenv("JAROKONV_TEST_SAVED_BEFORE")) {
        if (renameat(AT_FDCWD, saved, fromFolder, from) == 0)
            unsetenv("JAROKONV_TEST_SAVED_BEFORE");
    }
    if (const char* overwrite = std::getenv("JAROKONV_TEST_OVERWRITE_BEFORE")) {
        const int file = open(overwrite, O_WRONLY | O_NONBLOCK);
        if (file < 0 || pwrite(file, "#", 1, 0) != 1)
            std::abort();
        close(file);
        unsetenv("JAROKONV_TEST_OVERWRITE_BEFORE");
    }
    const int result = realRename(fromFolder, from, toFolder, to, flags);
    if (result == 0) {
        if (const char* toBackup = std::getenv("JAROKONV_TEST_TO_BACKUP"))
            renameat(AT_FDCWD, toBackup, toFolder, to);
        if (const char* toReport = std::getenv("JAROKONV_TEST_TO_REPORT"))
            renameat(AT_FDCWD, toReport, fromFolder, from);
    }
    return result;
}
