// End-to-end tests of amconv on POSIX meeting what the system limits: a loop of links, another user's
// report, the file size limit and a file system without the renames a run needs.

#include "rules/RecordRules.h"
#include "ReferenceConversion.h"
#include "ReportFixtures.h"
#include "AmconvRun.h"
#include "RunProgram.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Amconv, LoopOfLinksGetsAPlainHint)
{
    TempFolder folder;
    ASSERT_EQ(symlink("loop.AMB", PathIn(folder, "loop.AMB").c_str()), 0);

    const ProgramResult result = RunAmconv({"--follow-symlinks", "loop.AMB"}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError,
              "amconv: loop.AMB: I/O error 1921. The name leads through links that never "
              "reach a file (a loop of links).\n");
}

// Runs amconv as the unprivileged user nobody, through setpriv.
ProgramResult RunAmconvAsNobody(const std::vector<std::string>& arguments, const TempFolder& folder)
{
    std::vector<std::string> command = {"--reuid=65534", "--regid=65534", "--clear-groups", AmconvProgram().native()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram("/usr/bin/setpriv", command, folder.Path());
}

TEST(Amconv, AnotherUsersReportIsRefusedUnlessAllowChown)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempFolder folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    WriteBytes(PathIn(folder, "R.AMB"), sample);  // root's, readable by all

    const ProgramResult refused = RunAmconvAsNobody({"R.AMB"}, folder);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.standardError,
              "amconv: R.AMB: I/O error 1307. The file belongs to another user, who could lose access to it: "
              "convert it as its owner or as root, or use --allow-chown.\n");
    EXPECT_FALSE(FileExists(PathIn(folder, "R_OLD.AMB")));

    const ProgramResult allowed = RunAmconvAsNobody({"--allow-chown", "R.AMB"}, folder);
    EXPECT_EQ(allowed.exitStatus, 0) << allowed.standardError;
    EXPECT_EQ(allowed.standardOutput, "Converted: R.AMB\n");
    struct stat converted {};
    ASSERT_EQ(stat(PathIn(folder, "R.AMB").c_str(), &converted), 0);
    EXPECT_EQ(converted.st_uid, 65534u);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == ReferenceConversion(sample, RecordLayout::EndPadded));
}

TEST(Amconv, FileSizeLimitFailsOneFileAndTheBatchGoesOn)
{
    TempFolder folder;
    const std::string large = MakeReport(2000, RecordLayout::EndPadded).original;
    WriteBytes(PathIn(folder, "large.AMB"), large);
    WriteBytes(PathIn(folder, "small.AMB"), "report\r\n");

    // As `ulimit -f` sets it, for amconv alone: 64 KiB.
    const ProgramResult result = RunProgram(
        "/usr/bin/prlimit", {"--fsize=65536", AmconvProgram().native(), "large.AMB", "small.AMB"}, folder.Path());

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Converted: small.AMB\n");
    EXPECT_EQ(result.standardError,
              "amconv: large.AMB: I/O error 223. The original is back as large.AMB.\namconv: 1 converted, 1 failed\n");
    EXPECT_TRUE(ReadBytes(PathIn(folder, "large.AMB")) == large);
    EXPECT_FALSE(FileExists(PathIn(folder, "large_OLD.AMB")));
}

// A file that never ends (/proc/self/pagemap: a regular file of size 0 that yields bytes without end) is
// read no further than its size plus a block: --info and -n fail at once with "Read beyond end of file",
// and -n leaves no file. Run with a liveness limit of 20 s, and a file size limit so that a -n that wrote
// on could not fill the disk.
TEST(Amconv, FileThatNeverEndsFailsAsReadBeyondItsEnd)
{
    TempFolder folder;
    const std::string endless = "/proc/self/pagemap";
    const struct {
        std::vector<std::string> arguments;
        std::string failure;
    } runs[] = {
        {{"--info", endless}, "amconv: /proc/self/pagemap: Read beyond end of file.\n"},
        {{"-n", endless, "out.AMB"}, "amconv: /proc/self/pagemap -> out.AMB: Read beyond end of file.\n"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.arguments.front());
        std::vector<std::string> command = {"--signal=KILL", "20", "/usr/bin/prlimit", "--fsize=16777216",
                                            AmconvProgram().native()};
        command.insert(command.end(), run.arguments.begin(), run.arguments.end());

        const ProgramResult result = RunProgram("/usr/bin/timeout", command, folder.Path());

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardError, run.failure);
        EXPECT_FALSE(FileExists(PathIn(folder, "out.AMB")));
    }
}

// On a file system with neither a rename that never replaces nor hard links, neither a conversion nor a
// restore can move a name without risking another file: each refuses before anything changes, and says
// which operation the file system lacks.
TEST(Amconv, FileSystemWithoutASafeRenameIsNamedAndNothingChanges)
{
    const std::string hint = " The file system here can neither rename a file without replacing another nor make a "
                             "hard link, and the run needs one of the two so as never to overwrite a file: convert "
                             "a copy on a local disk.";
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string converted = ReferenceConversion(sample, RecordLayout::EndPadded);
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        bool restore;  // the folder holds a converted pair, else the original alone
        std::string names;  // as the line begins
    } cases[] = {
        {"in place", {"R.AMB"}, false, "R.AMB"},
        {"restore", {"--restore", "R.AMB"}, true, "R_OLD.AMB -> R.AMB"},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.what);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), run.restore ? converted : sample);
        if (run.restore)
            WriteBytes(PathIn(folder, "R_OLD.AMB"), sample);

        const ProgramResult result =
            RunAmconv(run.arguments, folder, {std::string("LD_PRELOAD=") + NO_SAFE_RENAME_PATH});

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, "amconv: " + run.names + ": File access denied." + hint + "\n");
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == (run.restore ? converted : sample));
        if (run.restore)
            EXPECT_TRUE(ReadBytes(PathIn(folder, "R_OLD.AMB")) == sample);
        EXPECT_EQ(FolderContents(folder.Path()).size(), run.restore ? 4u : 3u);  // with the two captures
    }
}

}  // namespace
