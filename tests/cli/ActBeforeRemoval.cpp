// A stand-in for another program that acts at the exact moment between amconv's last look at a name and
// its removal: loaded with LD_PRELOAD, before the first unlinkat, or rename to a name "~JK....del" (a name
// moved aside to be removed), it moves the file named by
// JAROKONV_TEST_ONTO_REMOVED onto the name about to be removed, or swaps the file named by
// JAROKONV_TEST_SWAP_WITH_REMOVED with it, then lets the removal happen. Right after a link is made (a rename
// where the file system cannot refuse to replace), it moves the file named by JAROKONV_TEST_SAVED_AFTER_LINK
// to the linked name, as an editor saving by rename would.
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>

namespace {

// Acts once, on the name in the folder about to be removed or moved.
void ActOn(int folder, const char* name)
{
    static bool acted = false;
    if (acted)
        return;
    acted = true;
    if (const char* onto = std::getenv("JAROKONV_TEST_ONTO_REMOVED"))
        renameat(AT_FDCWD, onto, folder, name);
    if (const char* swap = std::getenv("JAROKONV_TEST_SWAP_WITH_REMOVED"))
        renameat2(AT_FDCWD, swap, folder, name, RENAME_EXCHANGE);
}

}  // namespace

extern "C" int unlinkat(int folder, const char* name, int flags)
{
    using Unlink = int (*)(int, const char*, int);
    static const Unlink realUnlink = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlinkat"));
    ActOn(folder, name);
    return realUnlink(folder, name, flags);
}

// Only a move aside: the restore's own steps swap names, and a test acts before its removal.
static bool MovesAside(const char* to)
{
    const std::string name(to);
    return name.rfind("~JK", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".del") == 0;
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    using Rename = int (*)(int, const char*, int, const char*);
    static const Rename realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat"));
    if (MovesAside(to))
        ActOn(fromFolder, from);
    return realRename(fromFolder, from, toFolder, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned);
    static const Rename realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    if (MovesAside(to))
        ActOn(fromFolder, from);
    return realRename(fromFolder, from, toFolder, to, flags);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    using Link = int (*)(int, const char*, int, const char*, int);
    static const Link realLink = reinterpret_cast<Link>(dlsym(RTLD_NEXT, "linkat"));
    const int result = realLink(fromFolder, from, toFolder, to, flags);
    if (result == 0) {
        if (const char* saved = std::getenv("JAROKONV_TEST_SAVED_AFTER_LINK")) {
            renameat(AT_FDCWD, saved, fromFolder, from);
            unsetenv("JAROKONV_TEST_SAVED_AFTER_LINK");
        }
    }
    return result;
}
