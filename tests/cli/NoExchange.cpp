// A stand-in for a file system that cannot swap two names in one step (FUSE, ntfs-3g), and for another
// program acting between amconv --restore's steps on one: loaded with LD_PRELOAD, renameat2 with
// RENAME_EXCHANGE fails with EINVAL; before the step numbered JAROKONV_TEST_ACT_BEFORE (a rename or a
// removal, counted from 1) a new file is created at JAROKONV_TEST_CREATE where none is, as an editor saves.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

void ActBeforeStep()
{
    static int step = 0;
    const char* actBefore = std::getenv("JAROKONV_TEST_ACT_BEFORE");
    const char* create = std::getenv("JAROKONV_TEST_CREATE");
    if (actBefore == nullptr || create == nullptr || ++step != std::atoi(actBefore))
        return;
    const int file = open(create, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (file >= 0) {
        if (write(file, "planted", 7) != 7)
            std::abort();
        close(file);
    }
}

}  // namespace

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned);
    static const Rename realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    if ((flags & RENAME_EXCHANGE) != 0) {
        errno = EINVAL;
        return -1;
    }
    ActBeforeStep();
    return realRename(fromFolder, from, toFolder, to, flags);
}

extern "C" int unlinkat(int folder, const char* name, int flags)
{
    using Unlink = int (*)(int, const char*, int);
    static const Unlink realUnlink = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlinkat"));
    ActBeforeStep();
    return realUnlink(folder, name, flags);
}
