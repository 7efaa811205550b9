// End-to-end tests of amconv given symbolic links: a link followed is looked at once, whatever another
// program does to it meanwhile, and every mode finds the file it points to only when asked to follow it.

#include "AmconvRun.h"
#include "ReferenceConversion.h"
#include "TestFiles.h"
#include "rules/RecordRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string LinkRefused = "I/O error 681. The name is a symbolic link, which is followed only with "
                                "--follow-symlinks: then the file it points to is used, where it lives.";

// L.AMB, a link to archive/Y.AMB (the sample report) in the test's folder.
struct LinkedReport {
    TempFolder folder;
    std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    std::string target;  // archive/Y.AMB, its full path as amconv names it

    LinkedReport()
    {
        CreateFolder(PathIn(folder, "archive"));
        WriteBytes(PathIn(folder, "archive/Y.AMB"), sample);
        target = fs::canonical(PathIn(folder, "archive/Y.AMB")).native();
        EXPECT_EQ(symlink("archive/Y.AMB", PathIn(folder, "L.AMB").c_str()), 0);
    }
};

// What a run that changes nothing must leave as it was: the names in the folder (but the captures of a run's
// output) and the bytes of every file in archive/.
std::vector<std::pair<NativeString, std::string>> Snapshot(const LinkedReport& linked)
{
    std::vector<std::pair<NativeString, std::string>> files;
    for (const NativeString& name : FolderContents(linked.folder.Path())) {
        if (name != "stdout.capture" && name != "stderr.capture")
            files.emplace_back(name, "");
    }
    for (const NativeString& name : FolderContents(PathIn(linked.folder, "archive")))
        files.emplace_back(name, ReadBytes(PathIn(linked.folder, "archive/" + name)));
    return files;
}

// Another program points the link at a file that is no report (a root-only file, say) right after the run's
// first look at it: the file that was looked at is the one converted, and the other stays as it was.
TEST(AmconvLinks, LinkPointedElsewhereAfterTheFirstLookConvertsTheFileLookedAt)
{
    LinkedReport linked;
    CreateFolder(PathIn(linked.folder, "etc"));
    const std::string passwd = "root:x:0:0:root:/root:/bin/bash\n";
    WriteBytes(PathIn(linked.folder, "etc/passwd"), passwd);

    const ProgramResult result =
        RunAmconv({"--follow-symlinks", "L.AMB"}, linked.folder,
                  {std::string("LD_PRELOAD=") + RELINK_AFTER_OPEN_PATH, "JAROKONV_TEST_OPENED=L.AMB",
                   "JAROKONV_TEST_THEN_RELINK=" + Argument(linked.folder, "L.AMB") + "=etc/passwd"});

    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "Converted: " + linked.target + NewLine);
    EXPECT_TRUE(ReadBytes(PathIn(linked.folder, "archive/Y_OLD.AMB")) == linked.sample);
    EXPECT_TRUE(ReadBytes(linked.target) == ReferenceConversion(linked.sample, RecordLayout::EndPadded));
    EXPECT_EQ(FolderContents(PathIn(linked.folder, "etc")), (std::vector<NativeString>{"passwd"}));
    EXPECT_EQ(ReadBytes(PathIn(linked.folder, "etc/passwd")), passwd);
    EXPECT_EQ(fs::read_symlink(PathIn(linked.folder, "L.AMB")), "etc/passwd");  // the other program did act
}

// After a conversion through a link, --verify and --restore given the same link work on the file converted
// when they follow it too, and without --follow-symlinks say, in the user's language, that it is needed.
TEST(AmconvLinks, VerifyAndRestoreTakeTheLinkAConversionFollowed)
{
    LinkedReport linked;
    ASSERT_EQ(RunAmconv({"--follow-symlinks", "L.AMB"}, linked.folder).exitStatus, 0);
    const std::string backup = PathIn(linked.folder, "archive/Y_OLD.AMB");
    const auto before = Snapshot(linked);
    const struct {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string output;
        std::string errors;
    } unchanging[] = {
        {{"--verify", "L.AMB"},
         0,
         "",
         "amconv: L.AMB: skipped: a symbolic link; --follow-symlinks is needed to use the file it points to, where "
         "it lives"},
        {{"--lang=hu", "--restore", "L.AMB"},
         0,
         "",
         "amconv: L.AMB: kihagyva: szimbolikus hivatkozás; a hivatkozott fájlhoz, a saját helyén, a "
         "--follow-symlinks kapcsoló kell"},
        {{"--verify", "--force", "L.AMB"}, 1, "", "amconv: L.AMB: " + LinkRefused},
        {{"--verify", "--follow-symlinks", "L.AMB"}, 0, linked.target + ": matches its backup " + backup, ""},
    };
    for (const auto& run : unchanging) {
        SCOPED_TRACE(run.arguments[0] + " " + run.arguments[1]);
        const ProgramResult result = RunAmconv(run.arguments, linked.folder);
        EXPECT_EQ(result.exitStatus, run.exitStatus);
        EXPECT_EQ(result.standardOutput, run.output.empty() ? "" : run.output + NewLine);
        EXPECT_EQ(result.standardError, run.errors.empty() ? "" : run.errors + NewLine);
        EXPECT_EQ(Snapshot(linked), before);
    }

    const ProgramResult restore = RunAmconv({"--restore", "--follow-symlinks", "L.AMB"}, linked.folder);

    EXPECT_EQ(restore.exitStatus, 0) << restore.standardError;
    EXPECT_EQ(restore.standardOutput, "Restored: " + linked.target + NewLine);
    EXPECT_TRUE(ReadBytes(linked.target) == linked.sample);
    EXPECT_EQ(FolderContents(PathIn(linked.folder, "archive")), (std::vector<NativeString>{"Y.AMB"}));
    EXPECT_EQ(fs::read_symlink(PathIn(linked.folder, "L.AMB")), "archive/Y.AMB");
}

// A backup that is a link is taken by the link rule, never for a file another program holds, nor for no
// regular file: what it points to is not this run's to move under the report's name.
TEST(AmconvLinks, BackupThatIsALinkIsSkippedOrRefusedAsALink)
{
    LinkedReport linked;
    ASSERT_EQ(symlink("archive/Y.AMB", PathIn(linked.folder, "X_OLD.AMB").c_str()), 0);
    const struct {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string errors;
        bool reportThere = false;  // X.AMB beside the link, as a conversion would have left it
    } cases[] = {
        {{"--restore", "X_OLD.AMB"},
         0,
         "X_OLD.AMB: skipped: a symbolic link; --follow-symlinks is needed to use the file it points to, where it "
         "lives"},
        {{"--verify", "X_OLD.AMB"},
         0,
         "X_OLD.AMB: skipped: a symbolic link; --follow-symlinks is needed to use the file it points to, where it "
         "lives"},
        {{"--restore", "X.AMB"}, 1, "X.AMB: " + LinkRefused},
        {{"--restore", "X.AMB"}, 1, "X.AMB: " + LinkRefused, true},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.arguments[0] + " " + run.arguments[1] + (run.reportThere ? ", the report there" : ""));
        if (run.reportThere)
            WriteBytes(PathIn(linked.folder, "X.AMB"), ReferenceConversion(linked.sample, RecordLayout::EndPadded));
        const auto before = Snapshot(linked);
        const ProgramResult result = RunAmconv(run.arguments, linked.folder);
        EXPECT_EQ(result.exitStatus, run.exitStatus);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, "amconv: " + run.errors + NewLine);
        EXPECT_EQ(Snapshot(linked), before);
        EXPECT_EQ(fs::read_symlink(PathIn(linked.folder, "X_OLD.AMB")), "archive/Y.AMB");
    }
}

}  // namespace
