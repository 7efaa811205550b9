// A stand-in for another program that acts right after amconv first looks at a given path: loaded with
// LD_PRELOAD, it lets the first open (open, or openat of a name in a folder) or resolution (realpath) of the
// path named by JAROKONV_TEST_OPENED happen, then points the symbolic link of JAROKONV_TEST_THEN_RELINK
// ("LINK=TARGET") at TARGET instead, as any user with write access to the link's folder could. Once; every
// later look sees the new target.
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

void RelinkAfterOpening(const char* path)
{
    const char* opened = std::getenv("JAROKONV_TEST_OPENED");
    const char* relink = std::getenv("JAROKONV_TEST_THEN_RELINK");
    if (!opened || !relink || std::strcmp(path, opened) != 0)
        return;
    const std::string link(relink, std::strcspn(relink, "="));
    unlink(link.c_str());
    if (symlink(relink + link.size() + 1, link.c_str()) != 0)
        std::abort();  // the test's premise failed: better no run than a run that proves nothing
    unsetenv("JAROKONV_TEST_OPENED");
}

mode_t ModeArgument(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

template <typename Open>
int OpenThenAct(const char* symbol, const char* path, int flags, mode_t mode)
{
    const Open realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, symbol));
    const int result = realOpen(path, flags, mode);
    if (result >= 0)
        RelinkAfterOpening(path);
    return result;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenThenAct<int (*)(const char*, int, ...)>("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenThenAct<int (*)(const char*, int, ...)>("open64", path, flags, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    using OpenAt = int (*)(int, const char*, int, ...);
    const int result = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"))(folder, path, flags, mode);
    if (result >= 0)
        RelinkAfterOpening(path);
    return result;
}

// What a hardened build calls for an openat without a mode.
extern "C" int __openat_2(int folder, const char* path, int flags)
{
    return openat(folder, path, flags);
}

extern "C" char* realpath(const char* path, char* resolved)
{
    using RealPath = char* (*)(const char*, char*);
    char* result = reinterpret_cast<RealPath>(dlsym(RTLD_NEXT, "realpath"))(path, resolved);
    if (result != nullptr)
        RelinkAfterOpening(path);
    return result;
}

extern "C" char* __realpath_chk(const char* path, char* resolved, size_t)
{
    return realpath(path, resolved);
}
