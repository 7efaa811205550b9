// amconv in a folder that several users may write to: whatever another user plants or does there, a run
// copies no report out of its place and never reports a success it did not have.

#include "AmconvRun.h"
#include "ReferenceConversion.h"
#include "ReportFixtures.h"
#include "TestFiles.h"
#include "rules/RecordRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Runs amconv in `folder` as `user` (root when 0), through setpriv, a member of `group` besides their own
// when it is not 0; `environment` as RunProgram takes it.
ProgramResult RunAmconvAs(uid_t user, const std::vector<std::string>& arguments, const std::string& folder,
                          const std::vector<std::string>& environment = {}, gid_t group = 0)
{
    if (user == 0)
        return RunProgram(AmconvProgram(), arguments, folder, environment);
    const std::string id = std::to_string(user);
    std::vector<std::string> command = {"--reuid=" + id, "--regid=" + id,
                                        group == 0 ? "--clear-groups" : "--groups=" + std::to_string(group),
                                        AmconvProgram().native()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram("/usr/bin/setpriv", command, folder, environment);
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
        "amconv: Z.AMB: I/O error 681. The name is a symbolic link, which is followed only with "
        "--follow-symlinks: then the file it points to is used, where it lives." +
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

// Every mode takes a planted link by one rule: nothing is read, compared or copied through it unless the
// runner asks with --follow-symlinks. A backup that is a link is refused even then: a guess beside a link to
// the secret would otherwise learn how many of its bytes match.
TEST(SharedFolder, PlantedLinkIsReadByNoModeUnlessFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    const std::string refused = "I/O error 681. The name is a symbolic link, which is followed only with "
                                "--follow-symlinks: then the file it points to is used, where it lives.";
    const std::string skipped =
        "skipped: a symbolic link; --follow-symlinks is needed to use the file it points to, where it lives";
    const struct {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string errors;  // without "amconv: " and the line break
        bool newFileMade;    // OUT.AMB, the secret's conversion
    } cases[] = {
        {{"--info", "Z.AMB"}, 0, "Z.AMB: " + skipped, false},
        {{"-n", "Z.AMB", "OUT.AMB"}, 1, "Z.AMB -> OUT.AMB: " + refused, false},
        {{"--verify", "Z.AMB"}, 0, "Z.AMB: " + skipped, false},
        {{"--verify", "--force", "Z.AMB"}, 1, "Z.AMB: " + refused, false},
        {{"--restore", "Z.AMB"}, 0, "Z.AMB: " + skipped, false},
        {{"--restore", "--force", "Z.AMB"}, 1, "Z.AMB: " + refused, false},
        {{"--verify", "G.AMB"}, 1, "G.AMB: " + refused, false},
        {{"--verify", "--follow-symlinks", "G.AMB"}, 1, "G.AMB: " + refused, false},
        {{"-n", "--follow-symlinks", "Z.AMB", "OUT.AMB"}, 0, "", true},
    };
    for (const auto& run : cases) {
        std::string shown;
        for (const std::string& argument : run.arguments)
            shown += argument + " ";
        SCOPED_TRACE(shown);
        PlantedLink planted;
        // The other user's guess, beside a link to the secret under its backup's name.
        WriteBytes(planted.shared + "/G.AMB", planted.sample);
        ASSERT_EQ(symlink(planted.secret.c_str(), (planted.shared + "/G_OLD.AMB").c_str()), 0);
        // The captures of the run's output are there after it, whatever it did.
        WriteBytes(planted.shared + "/stdout.capture", "");
        WriteBytes(planted.shared + "/stderr.capture", "");
        const std::vector<NativeString> before = FolderContents(planted.shared);

        const ProgramResult result = RunAmconvAs(Clerk, run.arguments, planted.shared);

        EXPECT_EQ(result.exitStatus, run.exitStatus);
        EXPECT_EQ(result.standardError, run.errors.empty() ? "" : "amconv: " + run.errors + NewLine);
        EXPECT_EQ(result.standardOutput.find("byte"), std::string::npos) << result.standardOutput;
        EXPECT_TRUE(ReadBytes(planted.secret) == planted.sample);
        EXPECT_FALSE(FileExists(PathIn(planted.folder, "private/SECRET_OLD.AMB")));
        std::vector<NativeString> after = FolderContents(planted.shared);
        if (run.newFileMade) {
            EXPECT_TRUE(ReadBytes(planted.shared + "/OUT.AMB") ==
                        ReferenceConversion(planted.sample, RecordLayout::EndPadded));
            after.erase(std::find(after.begin(), after.end(), "OUT.AMB"));
        }
        EXPECT_EQ(after, before);
    }
}

// With --follow-symlinks --info describes the file the link points to, and names it so.
TEST(SharedFolder, InfoFollowingAPlantedLinkNamesTheFileItDescribes)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    PlantedLink planted;

    const ProgramResult info = RunAmconvAs(Clerk, {"--info", "--follow-symlinks", "Z.AMB"}, planted.shared);

    EXPECT_EQ(info.exitStatus, 0) << info.standardError;
    EXPECT_EQ(info.standardOutput.rfind(fs::canonical(planted.secret).native() + ": ", 0), 0u) << info.standardOutput;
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

// The value of a file's extended attribute; empty when it has none.
std::string AttributeOf(const std::string& path, const char* name)
{
    char value[1024];
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string() : std::string(value, static_cast<std::size_t>(size));
}

// In a clinic's folder (2770, shared by its group) the clerk's original R_OLD.AMB runs as its owner and its
// group (set-ID bits), keeps one user out through its access control list and carries a user attribute.
// Another user restores it and, right before the last removal, the report is moved onto the backup name: the
// original is written back from the file the restore holds. Written back as the runner's file it must not
// run as the runner, nor open to the user its list kept out, nor, in a group other than its own, let the
// others in where its group's members were shut out by the mask; where its list cannot be given, only its
// owner has rights to it, and the line says so.
TEST(SharedFolder, OriginalWrittenBackByRestoreNeverGetsWiderRights)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    const gid_t Clinic = 1100;
    const gid_t Restricted = 1200;  // a group none of the runners is in
    const char* const KeptOut = "u:daemon:-";
    const char* const GroupMasked = "u::rw,u:daemon:r,g::r,m::-,o::r";
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string note = "kept by the clinic";
    const std::string ownerAlone = " Only its owner has rights to it: its access list or attributes could not be copied.";
    // What the original written back has of the original's access control list and user attribute.
    enum class Access { Kept, GroupCut, None };
    const struct {
        const char* what;
        uid_t runner;
        bool attributesRefused;
        bool json;
        gid_t group;  // the original's
        mode_t originalMode;
        const char* originalList;
        uid_t owner;  // of the original written back
        mode_t mode;
        Access access;
    } cases[] = {
        {"another user of the clinic", OtherUser, false, false, Clinic, 06755, KeptOut, OtherUser, 0755, Access::Kept},
        {"the clerk", Clerk, false, false, Clinic, 06755, KeptOut, Clerk, 06755, Access::Kept},
        {"root", 0, false, false, Clinic, 06755, KeptOut, Clerk, 06755, Access::Kept},
        {"another user, of a group shut out by the mask", OtherUser, false, false, Restricted, 0604, GroupMasked,
         OtherUser, 0600, Access::GroupCut},
        {"another user, attributes refused", OtherUser, true, false, Clinic, 06755, KeptOut, OtherUser, 0700,
         Access::None},
        {"root, attributes refused", 0, true, false, Clinic, 06755, KeptOut, Clerk, 0700, Access::None},
        {"another user, attributes refused, in JSON", OtherUser, true, true, Clinic, 06755, KeptOut, OtherUser, 0700,
         Access::None},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.what);
        TempFolder folder;
        ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
        const std::string clinic = PathIn(folder, "clinic");
        CreateFolder(clinic);
        ASSERT_EQ(chown(clinic.c_str(), 0, Clinic), 0);
        ASSERT_EQ(chmod(clinic.c_str(), 02770), 0);
        const std::string original = clinic + "/R_OLD.AMB";
        const std::string report = clinic + "/R.AMB";
        WriteBytes(original, sample);
        WriteBytes(report, ReferenceConversion(sample, RecordLayout::EndPadded));
        ASSERT_EQ(chown(report.c_str(), Clerk, Clinic), 0);
        ASSERT_EQ(chmod(report.c_str(), 0640), 0);
        ASSERT_EQ(chown(original.c_str(), Clerk, run.group), 0);
        ASSERT_EQ(chmod(original.c_str(), run.originalMode), 0);
        if (std::system(("setfacl -m " + std::string(run.originalList) + " '" + original + "' 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "setfacl cannot give " << original << " an access control list";
        ASSERT_EQ(setxattr(original.c_str(), "user.note", note.data(), note.size(), 0), 0);
        ASSERT_EQ(StatusOf(original).st_mode & 07777, run.originalMode);
        const std::string accessList = AttributeOf(original, "system.posix_acl_access");
        ASSERT_FALSE(accessList.empty());
        // Where the names cannot be swapped, the removal of the conversion moved aside is where another
        // program's move can make it take the original, which is then written back.
        std::string preload = std::string(NO_EXCHANGE_PATH) + ":" + ACT_BEFORE_REMOVAL_PATH;
        if (run.attributesRefused)
            preload += std::string(":") + REFUSE_ATTRIBUTES_PATH;
        std::vector<std::string> arguments = {"--restore", "R.AMB"};
        if (run.json)
            arguments.insert(arguments.begin(), "--json");

        const ProgramResult result = RunAmconvAs(run.runner, arguments, clinic,
                                                 {"LD_PRELOAD=" + preload, "JAROKONV_TEST_ONTO_REMOVED=" + report}, Clinic);

        EXPECT_EQ(result.exitStatus, 1);
        if (run.json) {
            EXPECT_NE(result.standardOutput.find(R"("original_kept_as":"R_OLD.AMB","original_for_owner_alone":true)"),
                      std::string::npos)
                << result.standardOutput;
        } else {
            EXPECT_EQ(result.standardError, "amconv: R.AMB: " + ChangedByAnother +
                                                " The original is kept as R_OLD.AMB." +
                                                (run.attributesRefused ? ownerAlone : "") + NewLine);
        }
        EXPECT_TRUE(ReadBytes(original) == sample) << "the original was not written back";
        const struct stat status = StatusOf(original);
        EXPECT_EQ(status.st_uid, run.owner);
        EXPECT_EQ(status.st_gid, Clinic);  // the folder's, where the runner could not keep the original's
        EXPECT_EQ(status.st_mode & 07777, run.mode);
        const std::string listWrittenBack = AttributeOf(original, "system.posix_acl_access");
        switch (run.access) {
        case Access::Kept:
            EXPECT_EQ(listWrittenBack, accessList);
            break;
        case Access::GroupCut:  // the named entry and the mask stay; the mode shows the cut
            EXPECT_EQ(listWrittenBack.size(), accessList.size());
            EXPECT_NE(listWrittenBack, accessList);
            break;
        case Access::None:
            EXPECT_EQ(listWrittenBack, "");
            break;
        }
        if (run.access != Access::None) {
            EXPECT_EQ(AttributeOf(original, "user.note"), note);
        }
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
// which puts the original back, also when it opened the file before the run could take its lease; a reader
// does not.
TEST(SharedFolder, OpeningTheNewFileForWritingWhileItIsWrittenFailsTheRun)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const struct {
        const char* what;
        const char* variable;  // see OpenAfterFirstWrite.cpp
        bool fails;
    } cases[] = {
        {"a writer", "JAROKONV_TEST_OPEN_FOR_WRITING", true},
        {"a writer that opened it before the lease", "JAROKONV_TEST_OPEN_WHEN_CREATED", true},
        {"a reader", "JAROKONV_TEST_OPEN_FOR_READING", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);

        const ProgramResult result = RunAmconv({"R.AMB"}, folder,
                                               {std::string("LD_PRELOAD=") + OPEN_AFTER_FIRST_WRITE_PATH,
                                                std::string(c.variable) + "=" + Argument(folder, "R.AMB")});

        if (!c.fails) {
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

// What a refused write lease on the new file means: someone has it open (EAGAIN) fails the run, the original
// back; a file system or a run that is given no leases (EINVAL, ENOLCK, EACCES), and NFS, whose EAGAIN says
// only that its server handed out no delegation, convert without one; any other answer fails the run.
TEST(SharedFolder, RefusedWriteLeaseFailsTheRunOnlyForAHolder)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string back = " The original is back as R.AMB." + NewLine;
    const struct {
        const char* what;
        int error;
        const char* fileSystem;     // as fstatfs names it (RefuseLeases.cpp); nullptr: as it is
        std::string expectedError;  // empty: converted
    } cases[] = {
        {"someone has it open", EAGAIN, nullptr, ChangedByAnother + back},
        {"no leases on this file system", EINVAL, nullptr, ""},
        {"no lock to be had", ENOLCK, nullptr, ""},
        {"not the file's owner", EACCES, nullptr, ""},
        {"NFS without a delegation", EAGAIN, "nfs", ""},
        {"no memory for it", ENOMEM, nullptr, "I/O error 8." + back},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);
        std::vector<std::string> environment = {std::string("LD_PRELOAD=") + REFUSE_LEASES_PATH,
                                                "JAROKONV_TEST_WRITE_LEASE_ERROR=" + std::to_string(c.error)};
        if (c.fileSystem)
            environment.push_back(std::string("JAROKONV_TEST_FILE_SYSTEM=") + c.fileSystem);

        const ProgramResult result = RunAmconv({"R.AMB"}, folder, environment);

        if (c.expectedError.empty()) {
            EXPECT_EQ(result.exitStatus, 0) << result.standardError;
            EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == ReferenceConversion(sample, RecordLayout::EndPadded));
            EXPECT_TRUE(ReadBytes(PathIn(folder, "R_OLD.AMB")) == sample);
            continue;
        }
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, "amconv: R.AMB: " + c.expectedError);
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
