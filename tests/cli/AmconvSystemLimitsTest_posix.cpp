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
              "reach a file (a loop of links): give the file's own path instead.\n");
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
              "convert it as its owner or as root, or use --allow-chown, which also needs the right to write the file's folder (without it, copy the file into a folder of your own and convert the copy there).\n");
    EXPECT_FALSE(FileExists(PathIn(folder, "R_OLD.AMB")));

    const ProgramResult allowed = RunAmconvAsNobody({"--allow-chown", "R.AMB"}, folder);
    EXPECT_EQ(allowed.exitStatus, 0) << allowed.standardError;
    EXPECT_EQ(allowed.standardOutput, "Converted: R.AMB\n");
    struct stat converted {};
    ASSERT_EQ(stat(PathIn(folder, "R.AMB").c_str(), &converted), 0);
    EXPECT_EQ(converted.st_uid, 65534u);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == ReferenceConversion(sample, RecordLayout::EndPadded));
}

// The 1307 hint followed in a folder the user may not write: --allow-chown is refused too, and that hint's
// step, a copy in a folder of the user's own, converts. Every hint on the way is in the user's language.
TEST(Amconv, AnotherUsersReportInAFolderNotWritableIsConvertedAsACopyOfYourOwn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempFolder folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);  // root's, and nobody may not write it
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    WriteBytes(PathIn(folder, "R.AMB"), sample);
    for (const std::string language : {"en", "hu"}) {
        SCOPED_TRACE(language);
        const ProgramResult refused = RunAmconvAsNobody({"--lang=" + language, "R.AMB"}, folder);
        EXPECT_EQ(refused.exitStatus, 1);
        const std::string step = language == "en" ? "--allow-chown, which also needs the right to write the file's folder"
                                                  : "--allow-chown kapcsolót, amelyhez a fájl mappájára is írási jogosultság kell";
        EXPECT_NE(refused.standardError.find(step), std::string::npos) << refused.standardError;

        const ProgramResult allowed = RunAmconvAsNobody({"--lang=" + language, "--allow-chown", "R.AMB"}, folder);
        EXPECT_EQ(allowed.exitStatus, 1);
        const std::string copy = language == "en" ? "copy the file into a folder of your own and convert it there"
                                                  : "másolja a fájlt egy saját mappájába, és ott alakítsa át";
        EXPECT_NE(allowed.standardError.find("File access denied. "), std::string::npos) << allowed.standardError;
        EXPECT_NE(allowed.standardError.find(copy), std::string::npos) << allowed.standardError;
    }
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == sample);

    // The copy in a folder of nobody's own converts.
    ASSERT_TRUE(CreateFolder(PathIn(folder, "mine")));
    WriteBytes(PathIn(folder, "mine/R.AMB"), sample);
    ASSERT_EQ(chown(PathIn(folder, "mine").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(PathIn(folder, "mine/R.AMB").c_str(), 65534, 65534), 0);
    const ProgramResult converted = RunAmconvAsNobody({"mine/R.AMB"}, folder);
    EXPECT_EQ(converted.exitStatus, 0) << converted.standardError;
    EXPECT_TRUE(ReadBytes(PathIn(folder, "mine/R.AMB")) == ReferenceConversion(sample, RecordLayout::EndPadded));
}

// A pattern the shell matched with nothing reaches amconv as it was: said so, in the user's language, with
// the pattern that also finds lowercase names, which then converts them.
TEST(Amconv, PatternThatMatchedNothingSaysSoAndTheLowercasePatternConverts)
{
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    WriteBytes(PathIn(folder, "jelentes.amb"), sample);
    const std::string shell = "/bin/sh";
    const struct {
        const char* language;
        const char* words;
    } languages[] = {{"en", "amconv: *.AM?: No file matches this pattern; letter case counts: *.[Aa][Mm]? also"},
                     {"hu", "amconv: *.AM?: Egyetlen fájl sem illik erre a mintára; a kis- és nagybetű számít: a "
                            "*.[Aa][Mm]?"}};
    for (const auto& language : languages) {
        const ProgramResult unmatched = RunProgram(
            shell, {"-c", AmconvProgram().native() + " --lang=" + language.language + " *.AM?"}, folder.Path());
        EXPECT_EQ(unmatched.exitStatus, 1);
        EXPECT_EQ(unmatched.standardError.rfind(language.words, 0), 0u) << unmatched.standardError;
    }
    const ProgramResult lowercase = RunProgram(shell, {"-c", AmconvProgram().native() + " *.[Aa][Mm]?"}, folder.Path());
    EXPECT_EQ(lowercase.exitStatus, 0) << lowercase.standardError;
    EXPECT_EQ(lowercase.standardOutput, "Converted: jelentes.amb\n");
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
              "amconv: large.AMB: I/O error 223. " + FileTooLargeHint + " The original is back as large.AMB.\namconv: 1 converted, 1 failed\n");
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
        {"restore", {"--restore", "R.AMB"}, true, "R.AMB"},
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
