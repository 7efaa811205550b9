// amconv in a folder that several users may write to: whatever another user plants or does there, a run
// copies no report out of its place and never reports a success it did not have.

#include "AmconvRun.h"
#include "ReferenceConversion.h"
#include "ReportFixtures.h"
#include "TestFiles.h"
#include "rules/RecordRules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The clerk who owns the private report, and another user of the shared folder.
const uid_t Clerk = 1001;
const uid_t OtherUser = 1002;

// What amconv says when another program acted on a file during the run.
const std::string ChangedByAnother =
    "I/O error 32. Another program has the file open (for writing, or without letting it be moved), or changed it: wait until it is closed.";

// Runs amconv in `folder` as `user` (root when 0), through setpriv.
ProgramResult RunAmconvAs(uid_t user, const std::vector<std::string>& arguments, const std::string& folder)
{
    if (user == 0)
        return RunProgram(AmconvProgram(), arguments, folder);
    const std::string id = std::to_string(user);
    std::vector<std::string> command = {"--reuid=" + id, "--regid=" + id, "--clear-groups", AmconvProgram().native()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram("/usr/bin/setpriv", command, folder);
}

struct stat StatusOf(const std::string& path, bool ofLink = false)
{
    struct stat status {};
    EXPECT_EQ(ofLink ? lstat(path.c_str(), &status) : stat(path.c_str(), &status), 0) << path;
    return status;
}

// The clerk's private report (0644 in a folder only the clerk may enter) and a shared folder where another
// user planted Z.AMB, a link to it.
struct PlantedLink {
    TempFolder folder;
    std::string report;
    std::string shared;
    std::string secret;
    std::string sample;

    PlantedLink()
    {
        sample = ReadBytes(SampleFile("MINTA01.AMB"));
        const std::string privateFolder = PathIn(folder, "private");
        shared = PathIn(folder, "shared");
        secret = privateFolder + "/SECRET.AMB";
        EXPECT_EQ(chmod(folder.Path().c_str(), 0755), 0);
        CreateFolder(privateFolder);
        CreateFolder(shared);
        WriteBytes(secret, sample);
        EXPECT_EQ(chown(privateFolder.c_str(), Clerk, Clerk), 0);
        EXPECT_EQ(chmod(privateFolder.c_str(), 0700), 0);
        EXPECT_EQ(chown(secret.c_str(), Clerk, Clerk), 0);
        EXPECT_EQ(chmod(secret.c_str(), 0644), 0);
        EXPECT_EQ(chmod(shared.c_str(), 0777), 0);  // writable by all, not sticky
        report = shared + "/Z.AMB";
        EXPECT_EQ(symlink(secret.c_str(), report.c_str()), 0);
        EXPECT_EQ(lchown(report.c_str(), OtherUser, OtherUser), 0);
    }
};

TEST(SharedFolder, PlantedLinkNeverCopiesAReportIntoTheFolderAndIsConvertedOnlyWhereItLives)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    const std::string skipped =
        "amconv: Z.AMB: skipped: a symbolic link; use --follow-symlinks to convert the file "
        "it points to, where it lives" +
        NewLine;
    const std::string refused =
        "amconv: Z.AMB: I/O error 681. The name is a symbolic link, which is never "
        "converted in place: --follow-symlinks converts the file it points to, where it "
        "lives." +
        NewLine;
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int exitStatus;
        std::string output;
        std::string errors;
        bool converted;  // the private report, where it lives
    } cases[] = {
        {"skipped", {"Z.AMB"}, 0, "", skipped, false},
        {"forced: refused", {"--force", "Z.AMB"}, 1, "", refused, false},
        {"followed", {"--follow-symlinks", "Z.AMB"}, 0, "", "", true},
    };
    for (const uid_t runner : {Clerk, uid_t(0)}) {
        for (const auto& run : cases) {
            SCOPED_TRACE(std::string(run.what) + (runner == 0 ? " as root" : " as the clerk"));
            PlantedLink planted;

            const ProgramResult result = RunAmconvAs(runner, run.arguments, planted.shared);

            EXPECT_EQ(result.exitStatus, run.exitStatus);
            // A link followed: the line names the file converted, where it lives.
            EXPECT_EQ(result.standardOutput,
                      run.converted ? "Converted: " + fs::canonical(planted.secret).native() + NewLine : run.output);
            EXPECT_EQ(result.standardError, run.errors);
            // The shared folder holds the planted link alone, still pointing where it did.
            EXPECT_EQ(FolderContents(planted.shared),
                      (std::vector<NativeString>{"Z.AMB", "stderr.capture", "stdout.capture"}));
            EXPECT_TRUE(S_ISLNK(StatusOf(planted.report, true).st_mode));
            EXPECT_EQ(fs::read_symlink(planted.report).native(), planted.secret);
            const std::string backup = PathIn(planted.folder, "private/SECRET_OLD.AMB");
            if (!run.converted) {
                EXPECT_TRUE(ReadBytes(planted.secret) == planted.sample);
                EXPECT_FALSE(FileExists(backup));
                continue;
            }
            EXPECT_TRUE(ReadBytes(planted.secret) == ReferenceConversion(planted.sample, RecordLayout::EndPadded));
            EXPECT_TRUE(ReadBytes(backup) == planted.sample);
            for (const std::string& file : {planted.secret, backup}) {
                const struct stat status = StatusOf(file);
                EXPECT_EQ(status.st_uid, Clerk) << file;
                EXPECT_EQ(status.st_gid, Clerk) << file;
                EXPECT_EQ(status.st_mode & 07777, 0644u) << file;
            }
        }
    }
}

// What only reads, or writes a file the user names, reads through a link as before.
TEST(SharedFolder, InfoAndNewFileReadThroughALink)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    PlantedLink planted;

    const ProgramResult info = RunAmconvAs(Clerk, {"--info", "Z.AMB"}, planted.shared);
    const ProgramResult newFile = RunAmconvAs(Clerk, {"-n", "Z.AMB", "OUT.AMB"}, planted.shared);

    EXPECT_EQ(info.exitStatus, 0) << info.standardError;
    EXPECT_NE(info.standardOutput.find("Z.AMB"), std::string::npos) << info.standardOutput;
    EXPECT_EQ(newFile.exitStatus, 0) << newFile.standardError;
    EXPECT_TRUE(ReadBytes(planted.shared + "/OUT.AMB") == ReferenceConversion(planted.sample, RecordLayout::EndPadded));
    EXPECT_TRUE(ReadBytes(planted.secret) == planted.sample);
}

}  // namespace

namespace {

// Another program acts right before --restore removes the converted file's last name, so that the removal
// would take the original: the restore proves what it removed through the files it holds, writes the
// original back from the one it still holds, and fails.
TEST(SharedFolder, RestoreWritesTheOriginalBackWhenItsLastRemovalWouldTakeIt)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const struct {
        const char* what;
        bool withoutSwap;  // on a file system that cannot swap two names in one step
        const char* variable;
        bool convertedStays;
    } cases[] = {
        {"the names swapped back", false, "JAROKONV_TEST_SWAP_WITH_REMOVED", true},
        {"the report moved onto the backup name", false, "JAROKONV_TEST_ONTO_REMOVED", false},
        {"the report moved onto the name aside", true, "JAROKONV_TEST_ONTO_REMOVED", false},
    };
    for (const auto& other : cases) {
        SCOPED_TRACE(other.what);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);
        ASSERT_EQ(chmod(PathIn(folder, "R.AMB").c_str(), 0640), 0);
        ASSERT_EQ(RunAmconv({"R.AMB"}, folder).exitStatus, 0);
        const std::string converted = ReadBytes(PathIn(folder, "R.AMB"));
        const std::string preload =
            other.withoutSwap ? std::string(NO_EXCHANGE_PATH) + ":" + ACT_BEFORE_REMOVAL_PATH : ACT_BEFORE_REMOVAL_PATH;

        const ProgramResult result =
            RunAmconv({"--restore", "R.AMB"}, folder,
                      {"LD_PRELOAD=" + preload, std::string(other.variable) + "=" + Argument(folder, "R.AMB")});

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError,
                  "amconv: R.AMB: " + ChangedByAnother + " The original is kept as R_OLD.AMB." + NewLine);
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R_OLD.AMB")) == sample) << "the original was not written back";
        EXPECT_EQ(StatusOf(PathIn(folder, "R_OLD.AMB")).st_mode & 07777, 0640u);
        if (other.convertedStays)
            EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == converted);
        else
            EXPECT_FALSE(FileExists(PathIn(folder, "R.AMB")));
    }
}

}  // namespace

namespace {

// A folder seen through bindfs (FUSE), which grants a read lease that a write to the folder underneath
// never breaks. Unmounted again whatever happens.
class BindMount {
public:
    explicit BindMount(const TempFolder& folder)
        : underneath_(PathIn(folder, "underneath")), mountPoint_(PathIn(folder, "mounted"))
    {
        CreateFolder(underneath_);
        CreateFolder(mountPoint_);
        if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0 || access("/usr/bin/bindfs", X_OK) != 0) {
            refusal_ = "needs root, /dev/fuse and bindfs";
            return;
        }
        const std::string command = "bindfs '" + underneath_ + "' '" + mountPoint_ + "'";
        if (std::system(command.c_str()) != 0)
            refusal_ = "bindfs could not mount a folder";
    }
    ~BindMount()
    {
        if (refusal_.empty())
            umount2(mountPoint_.c_str(), 0);
    }
    const std::string& Refusal() const { return refusal_; }
    const std::string& Underneath() const { return underneath_; }
    const std::string& Path() const { return mountPoint_; }

private:
    std::string underneath_;
    std::string mountPoint_;
    std::string refusal_;
};

// The sample report R.AMB in a folder seen through bindfs, converted there with another program's stand-in.
class OnBindMount : public testing::Test {
protected:
    void SetUp() override
    {
        if (!mount.Refusal().empty())
            GTEST_SKIP() << mount.Refusal();
        WriteBytes(mount.Underneath() + "/R.AMB", sample);
    }

    ProgramResult ConvertWith(const char* standIn, const std::string& assignment)
    {
        return RunProgram(AmconvProgram(), {"R.AMB"}, mount.Path(), {std::string("LD_PRELOAD=") + standIn, assignment});
    }

    TempFolder folder;
    const BindMount mount{folder};
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
};

// Another program writes the report through the folder underneath, right before the run's rename: the
// lease is not broken, but the report's size and times tell, and the run fails and puts it back.
TEST_F(OnBindMount, WriteThroughTheFolderUnderneathFailsTheRun)
{
    const ProgramResult result =
        ConvertWith(SWAP_AFTER_RENAME_PATH, "JAROKONV_TEST_OVERWRITE_BEFORE=" + mount.Underneath() + "/R.AMB");

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "amconv: R.AMB: " + ChangedByAnother + " The original is back as R.AMB." + NewLine);
    EXPECT_TRUE(ReadBytes(mount.Underneath() + "/R.AMB") == "#" + sample.substr(1)) << "the other write was lost";
    EXPECT_FALSE(FileExists(mount.Underneath() + "/R_OLD.AMB"));
}

}  // namespace

namespace {

// Another program opens the new file while the run writes it: one that opens it for writing fails the run,
// which puts the original back; a reader does not.
TEST(SharedFolder, OpeningTheNewFileForWritingWhileItIsWrittenFailsTheRun)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    for (const bool writer : {true, false}) {
        SCOPED_TRACE(writer ? "a writer" : "a reader");
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);

        const ProgramResult result =
            RunAmconv({"R.AMB"}, folder,
                      {std::string("LD_PRELOAD=") + OPEN_AFTER_FIRST_WRITE_PATH,
                       std::string(writer ? "JAROKONV_TEST_OPEN_FOR_WRITING=" : "JAROKONV_TEST_OPEN_FOR_READING=") +
                           Argument(folder, "R.AMB")});

        if (!writer) {
            EXPECT_EQ(result.exitStatus, 0) << result.standardError;
            EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == ReferenceConversion(sample, RecordLayout::EndPadded));
            continue;
        }
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError,
                  "amconv: R.AMB: " + ChangedByAnother + " The original is back as R.AMB." + NewLine);
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == sample);
        EXPECT_FALSE(FileExists(PathIn(folder, "R_OLD.AMB")));
    }
}

}  // namespace

namespace {

// Where the file system cannot rename without replacing (bindfs), the backup's rename is a link and a
// removal of the old name; an editor saving by rename between the two keeps its save, and the original
// stays as the backup.
TEST_F(OnBindMount, EditorSavingBetweenTheLinkAndTheRemovalKeepsItsSave)
{
    WriteBytes(mount.Underneath() + "/save", "the editor's save\r\n");

    const ProgramResult result =
        ConvertWith(ACT_BEFORE_REMOVAL_PATH, "JAROKONV_TEST_SAVED_AFTER_LINK=" + mount.Path() + "/save");

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError,
              "amconv: R.AMB: I/O error 80. A file of that name exists already, and it is never replaced: give another name, or look what that file is and move it away first. The original "
              "is kept as R_OLD.AMB: putting it back failed (I/O error 183)." +
                  NewLine);
    EXPECT_TRUE(ReadBytes(mount.Underneath() + "/R.AMB") == "the editor's save\r\n") << "the save was lost";
    EXPECT_TRUE(ReadBytes(mount.Underneath() + "/R_OLD.AMB") == sample);
}

}  // namespace

namespace {

// A run that fails after its rename removes the file it wrote; another program that put a file of its own
// under the report's name right before that removal keeps it, and the original stays as the backup.
TEST(SharedFolder, UndoNeverRemovesAFileAnotherProgramPutUnderTheReportsName)
{
    TempFolder folder;
    const std::string large = MakeReport(2000, RecordLayout::EndPadded).original;
    WriteBytes(PathIn(folder, "R.AMB"), large);
    WriteBytes(PathIn(folder, "save"), "another program's file\r\n");

    // A file-size limit of 64 KiB fails the run while it writes.
    const ProgramResult result =
        RunProgram("/usr/bin/prlimit", {"--fsize=65536", AmconvProgram().native(), "R.AMB"}, folder.Path(),
                   {std::string("LD_PRELOAD=") + ACT_BEFORE_REMOVAL_PATH,
                    "JAROKONV_TEST_ONTO_REMOVED=" + Argument(folder, "save")});

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError,
              "amconv: R.AMB: I/O error 223. " + FileTooLargeHint + " The original is kept as R_OLD.AMB: putting it "
              "back failed (I/O error 183)." +
                  NewLine);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == "another program's file\r\n") << "its file was removed";
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R_OLD.AMB")) == large);
}

}  // namespace
