// End-to-end tests of amconv on POSIX with another program acting on the same files: at the rename, on
// the folder's link, holding the report open, writing to a FIFO, and between --restore's steps.

#include "rules/RecordRules.h"
#include "ReferenceConversion.h"
#include "AmconvRun.h"
#include "FuseMount.h"
#include "RunProgram.h"
#include "TestFiles.h"
#include "OtherParties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string InUseHint =
    "Another program has the file open (for writing, or without letting it be moved), or "
    "changed it: wait until it is closed.";

// Runs amconv with the stand-in for another program that acts right after the rename (SwapAfterRename.cpp).
ProgramResult RunAmconvWithOtherProgram(const std::vector<std::string>& arguments, const TempFolder& folder,
                                        const char* variable, const std::string& fileToMove)
{
    setenv("LD_PRELOAD", SWAP_AFTER_RENAME_PATH, 1);
    setenv(variable, fileToMove.c_str(), 1);
    const ProgramResult result = RunAmconv(arguments, folder);
    unsetenv(variable);
    unsetenv("LD_PRELOAD");
    return result;
}

// Another program acting at the run's rename: whatever it did, no file is written from a file that is not
// the report, none is replaced, and the run's own rename is undone where its name is free.
TEST(Amconv, AnotherProgramActingAtTheRenameNeverLosesAFile)
{
    const struct {
        const char* variable;
        const char* expectedError;
        const char* expectedReport;
        const char* expectedBackup;  // nullptr: none
    } cases[] = {
        // A file slipped in under the report's name after the rename: the original stays the backup.
        {"JAROKONV_TEST_TO_REPORT",
         "I/O error 80. A file of that name exists already, and it is never replaced: give another name, or look what that file is and move it away first. The original is kept as R_OLD.AMB: putting it back "
         "failed (I/O error 183).",
         "other program's", "report\r\n"},
        // The backup swapped for another file after the rename: that file is moved back, not converted.
        {"JAROKONV_TEST_TO_BACKUP", "I/O error 32. ", "other program's", nullptr},
        // Saved by rename just before the run's rename: the run moved that file, and moves it back.
        {"JAROKONV_TEST_SAVED_BEFORE", "I/O error 32. ", "other program's", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), "report\r\n");
        WriteBytes(PathIn(folder, "other"), "other program's");

        const ProgramResult result =
            RunAmconvWithOtherProgram({"R.AMB"}, folder, c.variable, Argument(folder, "other"));

        EXPECT_EQ(result.exitStatus, 1);
        const std::string expected = c.expectedError;
        EXPECT_EQ(result.standardError,
                  "amconv: R.AMB: " + (expected.back() == ' ' ? expected + InUseHint : expected) + "\n");
        EXPECT_EQ(ReadBytes(PathIn(folder, "R.AMB")), c.expectedReport);
        if (c.expectedBackup)
            EXPECT_EQ(ReadBytes(PathIn(folder, "R_OLD.AMB")), c.expectedBackup);
        else
            EXPECT_FALSE(FileExists(PathIn(folder, "R_OLD.AMB")));
    }
}

// Two folders, "reports" and "elsewhere", and "link" pointing at the first, for another program to swap.
void MakeLinkedFolders(const TempFolder& folder)
{
    CreateFolder(PathIn(folder, "reports"));
    CreateFolder(PathIn(folder, "elsewhere"));
    fs::create_symlink("reports", fs::path(PathIn(folder, "link")));
}

TEST(Amconv, FolderLinkSwappedJustBeforeTheRenameSendsNothingElsewhere)
{
    TempFolder folder;
    MakeLinkedFolders(folder);
    WriteBytes(PathIn(folder, "reports/R.AMB"), "report\r\n");

    const ProgramResult result = RunAmconvWithOtherProgram({"link/R.AMB"}, folder, "JAROKONV_TEST_RELINK",
                                                           Argument(folder, "link") + "=elsewhere");

    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(ReadBytes(PathIn(folder, "reports/R_OLD.AMB")), "report\r\n");
    EXPECT_EQ(ReadBytes(PathIn(folder, "reports/R.AMB")), "report\r\n");
    EXPECT_TRUE(FolderContents(PathIn(folder, "elsewhere")).empty());
}

TEST(Amconv, FolderLinkSwappedBetweenVerifysTwoOpensComparesFilesOfOneFolder)
{
    // The report of one folder and the backup of another would match; each folder's own pair does not (the
    // report holds a converted record, so it is no new export beside an earlier backup either).
    TempFolder folder;
    MakeLinkedFolders(folder);
    const std::string header = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n";
    WriteBytes(PathIn(folder, "reports/R.AMB"), header + "AAAAAAAAA BBBBB CCCCCCCCC D        \r\n");
    WriteBytes(PathIn(folder, "reports/R_OLD.AMB"), "other\r\n");
    WriteBytes(PathIn(folder, "elsewhere/R_OLD.AMB"), header + "AAAAAAAAABBBBBCCCCCCCCCD\r\n");

    const ProgramResult result =
        RunAmconv({"--verify", "link/R.AMB"}, folder,
                  {std::string("LD_PRELOAD=") + RELINK_AFTER_OPEN_PATH, "JAROKONV_TEST_OPENED=link",
                   "JAROKONV_TEST_THEN_RELINK=" + Argument(folder, "link") + "=elsewhere"});

    EXPECT_NE(result.standardOutput.find("link/R.AMB: differs from the conversion of link/R_OLD.AMB at byte 1"),
              std::string::npos)
        << result.standardOutput << result.standardError;
    EXPECT_EQ(fs::read_symlink(fs::path(PathIn(folder, "link"))), "elsewhere");  // the other program did act
}

TEST(Amconv, ReportOpenForWritingIsRefusedAndTheBatchGoesOn)
{
    TempFolder folder;
    const std::string refusal = LeaseRefusal(folder.Path());
    if (!refusal.empty())
        GTEST_SKIP() << refusal;
    WriteBytes(PathIn(folder, "R.AMB"), "report\r\n");
    WriteBytes(PathIn(folder, "S.AMB"), "report\r\n");
    const int writer = open(PathIn(folder, "R.AMB").c_str(), O_WRONLY);  // a copy still arriving
    ASSERT_GE(writer, 0);

    const ProgramResult result = RunAmconv({"R.AMB", "S.AMB"}, folder);
    close(writer);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Converted: S.AMB\n");
    EXPECT_EQ(result.standardError, "amconv: R.AMB: I/O error 32. " + InUseHint + "\namconv: 1 converted, 1 failed\n");
    EXPECT_EQ(ReadBytes(PathIn(folder, "R.AMB")), "report\r\n");
    EXPECT_FALSE(FileExists(PathIn(folder, "R_OLD.AMB")));
}

// Waits until process `child` sleeps in openat: a FIFO's writer waiting there for a reader.
bool WaitsInOpen(pid_t child)
{
    const std::string syscallFile = "/proc/" + std::to_string(child) + "/syscall";
    const std::string inOpen = std::to_string(SYS_openat) + " ";
    for (int look = 0; look < 1000000; ++look) {
        if (ReadBytes(syscallFile).rfind(inOpen, 0) == 0)
            return true;
        sched_yield();
    }
    return false;
}

TEST(Amconv, FifoWithAWaitingWriterIsNeitherOpenedByInfoNorByNewFile)
{
    TempFolder folder;
    const std::string fifo = PathIn(folder, "R.AMB");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        const int end = open(fifo.c_str(), O_WRONLY);  // waits for a reader
        _exit(end >= 0 && write(end, "data", 4) == 4 ? 0 : 1);
    }
    ASSERT_TRUE(WaitsInOpen(writer));
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);

    const ProgramResult info = RunAmconv({"--info", "R.AMB"}, folder);
    const ProgramResult newFile = RunAmconv({"-n", "R.AMB", "OUT.AMB"}, folder);

    EXPECT_EQ(info.exitStatus, 1);
    EXPECT_EQ(info.standardError, "amconv: R.AMB: File access denied. " + AccessDeniedHint + "\n");
    EXPECT_EQ(newFile.exitStatus, 1);
    EXPECT_EQ(newFile.standardError, "amconv: R.AMB -> OUT.AMB: File access denied. " + AccessDeniedHint + "\n");
    EXPECT_FALSE(FileExists(PathIn(folder, "OUT.AMB")));
    char event[256];
    EXPECT_LT(read(watch, event, sizeof event), 0) << "amconv opened the FIFO";
    close(watch);
    // The writer still waits, and its data reach the reader it waited for.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETFL, 0);
    std::string received;
    for (ssize_t count; (count = read(reader, event, sizeof event)) > 0;)
        received.append(event, static_cast<std::size_t>(count));
    close(reader);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_EQ(received, "data");
}

// Runs amconv --restore with the stand-in for another program that acts right before the two names are
// swapped (ActBeforeExchange.cpp).
ProgramResult RunRestoreWithOtherProgram(const TempFolder& folder, const char* variable, const std::string& file)
{
    setenv("LD_PRELOAD", ACT_BEFORE_EXCHANGE_PATH, 1);
    setenv(variable, file.c_str(), 1);
    const ProgramResult result = RunAmconv({"--restore", "R.AMB"}, folder);
    unsetenv(variable);
    unsetenv("LD_PRELOAD");
    return result;
}

TEST(Amconv, RestoreSwapsBackWhenAnotherProgramActedRightBeforeTheSwap)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const struct {
        const char* what;
        const char* variable;
        const char* file;
    } cases[] = {
        {"the backup replaced", "JAROKONV_TEST_TO_BACKUP", "decoy"},
        {"the converted file opened for writing", "JAROKONV_TEST_OPEN_FOR_WRITING", "R.AMB"},
    };
    for (const auto& other : cases) {
        SCOPED_TRACE(other.what);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);
        ASSERT_EQ(RunAmconv({"R.AMB"}, folder).exitStatus, 0);
        const std::string converted = ReadBytes(PathIn(folder, "R.AMB"));
        WriteBytes(PathIn(folder, "decoy"), "not the report");
        const bool replaced = std::string(other.file) == "decoy";

        const ProgramResult result = RunRestoreWithOtherProgram(folder, other.variable, Argument(folder, other.file));

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, "amconv: R.AMB: I/O error 32. " + InUseHint + "\n");
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == converted) << "the converted file was not put back";
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R_OLD.AMB")) == (replaced ? "not the report" : sample));
    }
}

// On a file system that cannot swap two names in one step, --restore moves the converted file aside, renames
// the backup back and removes the file aside. Another program saving a file under the report's name at any
// step costs no file: either the restore completes, or every file stays, the one aside named.
TEST(Amconv, RestoreWithoutASwapNeverLosesAFileWhateverAnotherProgramDoes)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    for (const char* step : {"0", "1", "2", "3"}) {
        SCOPED_TRACE(std::string("another program acts before step ") + step);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);
        ASSERT_EQ(RunAmconv({"R.AMB"}, folder).exitStatus, 0);
        const std::string converted = ReadBytes(PathIn(folder, "R.AMB"));
        setenv("LD_PRELOAD", NO_EXCHANGE_PATH, 1);
        setenv("JAROKONV_TEST_ACT_BEFORE", step, 1);
        setenv("JAROKONV_TEST_CREATE", Argument(folder, "R.AMB").c_str(), 1);

        const ProgramResult result = RunAmconv({"--restore", "R.AMB"}, folder);

        unsetenv("LD_PRELOAD");
        unsetenv("JAROKONV_TEST_ACT_BEFORE");
        unsetenv("JAROKONV_TEST_CREATE");
        if (std::string(step) != "2") {
            // Before step 1 and 3 the report's name is taken, so the other program saves nothing.
            EXPECT_EQ(result.exitStatus, 0) << result.standardError;
            EXPECT_EQ(result.standardOutput, "Restored: R.AMB\n");
            EXPECT_EQ(ReportNames(folder), (std::vector<std::string>{"R.AMB"}));
            EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == sample);
            for (const NativeString& name : FolderContents(folder.Path()))
                EXPECT_NE(name.rfind("~JK", 0), 0u) << "the file aside was left: " << name;
            continue;
        }
        // Its file took the name while the converted file was aside: the backup stays, and so does the
        // converted file, under the name the message gives.
        EXPECT_EQ(result.exitStatus, 1);
        std::smatch aside;
        ASSERT_TRUE(std::regex_match(
            result.standardError, aside,
            std::regex("amconv: R\\.AMB: I/O error 80\\. A file of that name exists already, and it is never "
                       "replaced: give another name, or look what that file is and move it away first\\. The "
                       "converted file is left as (~JK[0-9A-F]{16}\\.R\\.AMB\\.tmp)\\.\n")))
            << result.standardError;
        EXPECT_EQ(ReadBytes(PathIn(folder, "R.AMB")), "planted");
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R_OLD.AMB")) == sample);
        EXPECT_TRUE(ReadBytes(PathIn(folder, aside[1].str())) == converted);
    }
}

// On FUSE (an ext4 image through fuse2fs, whose renames can neither swap two names nor refuse to replace:
// the restore's own way without a swap, and the link and unlink in place of a rename that never replaces),
// with another program saving a file under the report's name before each of the restore's steps in turn: the original is always under one of its two names, the converted file is removed only when the
// restore completes, and the other program's file is never removed.
TEST(Amconv, RestoreOnFuseNeverLosesAFileWhateverAnotherProgramDoes)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string converted = ReferenceConversion(sample, RecordLayout::EndPadded);
    int stopped = 0;
    for (int step = 0; step <= 6; ++step) {
        SCOPED_TRACE("another program acts before step " + std::to_string(step));
        TempFolder folder;
        const FuseMount fuse(folder, Fuse2fs);
        if (!fuse.Refusal().empty())
            GTEST_SKIP() << fuse.Refusal();
        const std::string report = fuse.Path() + "/R.AMB";
        WriteBytes(report, sample);
        ASSERT_EQ(RunProgram(AmconvProgram(), {"R.AMB"}, fuse.Path()).exitStatus, 0);
        setenv("LD_PRELOAD", NO_EXCHANGE_PATH, 1);
        setenv("JAROKONV_TEST_ACT_BEFORE", std::to_string(step).c_str(), 1);
        setenv("JAROKONV_TEST_CREATE", report.c_str(), 1);

        const ProgramResult result = RunProgram(AmconvProgram(), {"--restore", "R.AMB"}, fuse.Path());

        unsetenv("LD_PRELOAD");
        unsetenv("JAROKONV_TEST_ACT_BEFORE");
        unsetenv("JAROKONV_TEST_CREATE");
        std::vector<std::string> held;
        for (const NativeString& name : FolderContents(fuse.Path()))
            if (name != "lost+found" && name.find(".capture") == std::string::npos)
                held.push_back(ReadBytes(fuse.Path() + "/" + name));
        auto holds = [&held](const std::string& bytes) { return std::count(held.begin(), held.end(), bytes) == 1; };
        EXPECT_TRUE(holds(sample)) << "the original is lost";
        if (result.exitStatus == 0) {
            EXPECT_TRUE(ReadBytes(report) == sample);
            EXPECT_EQ(held.size(), 1u) << "a file was left beside the restored original";
        } else {
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_TRUE(holds(converted)) << "the converted file is lost: " << result.standardError;
            EXPECT_TRUE(holds("planted")) << "the other program's file is lost";
            ++stopped;
        }
    }
    EXPECT_GT(stopped, 0) << "the other program never came between the restore's steps";
}

}  // namespace
