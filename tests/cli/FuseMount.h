#ifndef JAROKONV_TESTS_FUSE_MOUNT_H
#define JAROKONV_TESTS_FUSE_MOUNT_H

// FUSE file systems mounted in a test's folder: their kernel keeps copies of a file's counts and times that
// a change through another name leaves stale, and some can neither swap two names nor refuse to replace.

#include "TestFiles.h"

#include <string>

struct FuseKind {
    const char* name;
    const char* tool;      // what mounts it, which must be there
    const char* commands;  // a shell's commands that mount {mounted}, with {work} a folder of the test's
};

// A folder seen through bindfs, an NTFS image through ntfs-3g (a USB stick on Linux), an ext4 image
// through fuse2fs.
extern const FuseKind BindFs;
extern const FuseKind Ntfs3g;
extern const FuseKind Fuse2fs;

// One of them, mounted in `folder` and unmounted again whatever happens; where root, /dev/fuse or the tool
// is missing, or the mount fails, nothing is mounted and Refusal says why (a test skips with it).
class FuseMount {
public:
    FuseMount(const TempFolder& folder, const FuseKind& kind);
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    const std::string& Refusal() const { return refusal_; }
    const std::string& Path() const { return mountPoint_; }

private:
    std::string mountPoint_;
    std::string refusal_;
};

#endif
