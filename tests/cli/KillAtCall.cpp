// A stand-in for kill -9 (or a power cut) at an exact step of amconv: loaded with LD_PRELOAD, it ends the
// process with SIGKILL right after the Nth call of one function, as JAROKONV_TEST_KILL_AFTER names it
// ("linkat:1", "renameat2:2", "unlinkat:1"; calls of that function counted from 1, whatever they
// returned), or right before it, as JAROKONV_TEST_KILL_BEFORE names it. With JAROKONV_TEST_NO_NOREPLACE set, renameat2 with any flag fails with EINVAL, as on a FUSE
// file system that can neither swap two names nor refuse to replace.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

// Whether this call of `function` is the one `step` ("function:N") names; counts the calls of `function`.
bool IsNamedStep(const char* step, const char* function, int& calls)
{
    if (step == nullptr)
        return false;
    const char* colon = std::strchr(step, ':');
    return colon != nullptr && std::string(step, colon) == function && ++calls == std::atoi(colon + 1);
}

void BeforeCall(const char* function)
{
    static int calls = 0;
    if (IsNamedStep(std::getenv("JAROKONV_TEST_KILL_BEFORE"), function, calls))
        raise(SIGKILL);
}

void AfterCall(const char* function)
{
    static int calls = 0;
    if (IsNamedStep(std::getenv("JAROKONV_TEST_KILL_AFTER"), function, calls))
        raise(SIGKILL);
}

template <typename Function>
Function Real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if (flags != 0 && std::getenv("JAROKONV_TEST_NO_NOREPLACE") != nullptr) {
        errno = EINVAL;
        return -1;
    }
    BeforeCall("renameat2");
    const int result = real(fromFolder, from, toFolder, to, flags);
    const int error = errno;
    AfterCall("renameat2");
    errno = error;
    return result;
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    BeforeCall("renameat");
    const int result = real(fromFolder, from, toFolder, to);
    const int error = errno;
    AfterCall("renameat");
    errno = error;
    return result;
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    static const auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
    BeforeCall("linkat");
    const int result = real(fromFolder, from, toFolder, to, flags);
    const int error = errno;
    AfterCall("linkat");
    errno = error;
    return result;
}

extern "C" int unlinkat(int folder, const char* name, int flags)
{
    static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    BeforeCall("unlinkat");
    const int result = real(folder, name, flags);
    const int error = errno;
    AfterCall("unlinkat");
    errno = error;
    return result;
}
