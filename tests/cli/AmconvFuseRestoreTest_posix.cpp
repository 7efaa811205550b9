// --restore on FUSE file systems, whose kernel keeps copies of a file's counts and times that a removal
// through another name leaves stale: a folder seen through bindfs, an NTFS image through ntfs-3g (a USB
// stick on Linux), an ext4 image through fuse2fs. Skipped, with the reason, where root, /dev/fuse or the
// tool is missing.

#include "AmconvRun.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

struct FuseKind {
    const char* name;
    const char* tool;      // what mounts it, which must be there
    const char* commands;  // a shell's commands that mount {mounted}, with {work} a folder of the test's
};

const FuseKind FuseKinds[] = {
    {"bindfs", "/usr/bin/bindfs", "mkdir '{work}/underneath' && bindfs '{work}/underneath' '{mounted}'"},
    {"ntfs-3g", "/usr/bin/ntfs-3g",
     "truncate -s 16M '{work}/ntfs.img' && mkntfs -F -q -f '{work}/ntfs.img' >/dev/null 2>&1 && "
     "ntfs-3g '{work}/ntfs.img' '{mounted}'"},
    {"fuse2fs", "/usr/bin/fuse2fs",
     "truncate -s 16M '{work}/ext4.img' && mke2fs -F -q '{work}/ext4.img' && "
     "fuse2fs '{work}/ext4.img' '{mounted}' -o fakeroot"},
};

std::string Filled(std::string text, const std::string& placeholder, const std::string& value)
{
    for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;)
        text.replace(at, placeholder.size(), value);
    return text;
}

// One of them, mounted in a test's folder; unmounted again whatever happens.
class FuseMount {
public:
    FuseMount(const TempFolder& folder, const FuseKind& kind) : mountPoint_(Argument(folder, "mounted"))
    {
        if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0 || access(kind.tool, X_OK) != 0) {
            refusal_ = std::string("needs root, /dev/fuse and ") + kind.tool;
            return;
        }
        CreateFolder(mountPoint_);
        const std::string commands =
            Filled(Filled(kind.commands, "{work}", Argument(folder, ".")), "{mounted}", mountPoint_);
        if (std::system(commands.c_str()) != 0)
            refusal_ = std::string(kind.name) + " could not mount";
    }
    ~FuseMount()
    {
        if (refusal_.empty())
            umount2(mountPoint_.c_str(), 0);
    }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    const std::string& Refusal() const { return refusal_; }
    const std::string& Path() const { return mountPoint_; }

private:
    std::string mountPoint_;
    std::string refusal_;
};

TEST(AmconvFuse, RestoreRightAfterAConversionPutsTheOriginalBackAndSaysSo)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    std::string refusals;
    for (const FuseKind& kind : FuseKinds) {
        SCOPED_TRACE(kind.name);
        TempFolder folder;
        const FuseMount fuse(folder, kind);
        if (!fuse.Refusal().empty()) {
            refusals += (refusals.empty() ? "" : "; ") + fuse.Refusal();
            continue;
        }
        WriteBytes(fuse.Path() + "/R.AMB", sample);
        ASSERT_EQ(RunProgram(AmconvProgram(), {"R.AMB"}, fuse.Path()).exitStatus, 0);

        const ProgramResult restore = RunProgram(AmconvProgram(), {"--restore", "R.AMB"}, fuse.Path());

        EXPECT_EQ(restore.exitStatus, 0) << restore.standardError;
        EXPECT_EQ(restore.standardOutput, "Restored: R.AMB" + NewLine);
        EXPECT_TRUE(ReadBytes(fuse.Path() + "/R.AMB") == sample) << "the original is not back byte for byte";
        std::vector<NativeString> left;
        for (const NativeString& name : FolderContents(fuse.Path())) {
            if (name != "lost+found" && name.find(".capture") == std::string::npos)
                left.push_back(name);
        }
        EXPECT_EQ(left, std::vector<NativeString>{"R.AMB"});
    }
    if (!refusals.empty())
        GTEST_SKIP() << refusals;
}

}  // namespace
