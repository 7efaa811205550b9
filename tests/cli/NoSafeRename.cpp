// A stand-in for a file system that can neither rename without replacing nor make a hard link (FUSE without
// links, vfat on an old kernel): loaded with LD_PRELOAD, every renameat2 with flags fails with EINVAL, as
// such a file system answers, and every linkat with EPERM, as vfat does.
#include <cerrno>
#include <cstdio>

extern "C" int renameat2(int, const char*, int, const char*, unsigned)
{
    errno = EINVAL;
    return -1;
}

extern "C" int linkat(int, const char*, int, const char*, int)
{
    errno = EPERM;
    return -1;
}
