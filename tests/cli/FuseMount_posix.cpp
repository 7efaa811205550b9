/*
 * Mounts one of three FUSE file systems in a test's folder by running a kind's shell commands
 * through std::system, with {work} and {mounted} filled in. Without root, /dev/fuse or the tool,
 * or when the commands fail, Refusal holds the reason. The destructor unmounts only when Refusal
 * is empty.
 */
#include "FuseMount.h"

#include "AmconvRun.h"

#include <cstdlib>
#include <sys/mount.h>
#include <unistd.h>

const FuseKind BindFs = {"bindfs", "/usr/bin/bindfs",
                         "mkdir '{work}/underneath' && bindfs '{work}/underneath' '{mounted}'"};
const FuseKind Ntfs3g = {"ntfs-3g", "/usr/bin/ntfs-3g",
                         "truncate -s 16M '{work}/ntfs.img' && mkntfs -F -q -f '{work}/ntfs.img' >/dev/null 2>&1 && "
                         "ntfs-3g '{work}/ntfs.img' '{mounted}'"};
const FuseKind Fuse2fs = {"fuse2fs", "/usr/bin/fuse2fs",
                          "truncate -s 16M '{work}/ext4.img' && mke2fs -F -q '{work}/ext4.img' && "
                          "fuse2fs '{work}/ext4.img' '{mounted}' -o fakeroot"};

namespace {

// Replaces every occurrence of the placeholder: "{work}" appears twice in the ntfs-3g commands.
std::string Filled(std::string text, const std::string& placeholder, const std::string& value)
{
    for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;)
        text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace

FuseMount::FuseMount(const TempFolder& folder, const FuseKind& kind) : mountPoint_(Argument(folder, "mounted"))
{
    // Any one of the three requirements missing gives the same refusal text, which names all of
    // them.
    if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0 || access(kind.tool, X_OK) != 0) {
        refusal_ = std::string("needs root, /dev/fuse and ") + kind.tool;
        return;
    }
    // The mount point is created before the commands run. {work} is the test folder itself, given
    // through Argument(folder, ".").
    CreateFolder(mountPoint_);
    const std::string commands =
        Filled(Filled(kind.commands, "{work}", Argument(folder, ".")), "{mounted}", mountPoint_);
    // The commands are joined with &&, so the first one that fails stops the chain and std::system
    // returns nonzero.
    if (std::system(commands.c_str()) != 0)
        refusal_ = std::string(kind.name) + " could not mount";
}

FuseMount::~FuseMount()
{
    // A failed mount also sets refusal_, so only a successful mount is unmounted.
    if (refusal_.empty())
        umount2(mountPoint_.c_str(), 0);
}
