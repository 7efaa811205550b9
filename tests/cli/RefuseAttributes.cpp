// A stand-in for a disk that takes no more extended attributes (full, or over a quota): loaded with
// LD_PRELOAD, it fails every fsetxattr with ENOSPC, so that a file cannot be given an access control list or
// a user attribute.
#include <cerrno>
#include <cstddef>

extern "C" int fsetxattr(int, const char*, const void*, std::size_t, int)
{
    errno = ENOSPC;
    return -1;
}
