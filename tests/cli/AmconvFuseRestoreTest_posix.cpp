// --restore on FUSE file systems, whose kernel keeps copies of a file's counts and times that a removal
// through another name leaves stale: a folder seen through bindfs, an NTFS image through ntfs-3g (a USB
// stick on Linux), an ext4 image through fuse2fs. Skipped, with the reason, where root, /dev/fuse or the
// tool is missing.

#include "AmconvRun.h"
#include "FuseMount.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const FuseKind* const FuseKinds[] = {&BindFs, &Ntfs3g, &Fuse2fs};

TEST(AmconvFuse, RestoreRightAfterAConversionPutsTheOriginalBackAndSaysSo)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    std::string refusals;
    for (const FuseKind* kind : FuseKinds) {
        SCOPED_TRACE(kind->name);
        TempFolder folder;
        const FuseMount fuse(folder, *kind);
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
