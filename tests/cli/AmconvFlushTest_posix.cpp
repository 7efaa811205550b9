// End-to-end tests of amconv on POSIX with a disk that loses a write: a flush that fails undoes its file,
// and a batch flushes its files a group at a time.

#include "rules/RecordRules.h"
#include "ReferenceConversion.h"
#include "AmconvRun.h"
#include "RunProgram.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs amconv with a disk that loses the writes to `failing` (a file's or folder's name): its fsync fails
// with EIO (FailFsync.cpp).
ProgramResult RunAmconvWithFailingFlush(const std::vector<std::string>& arguments, const TempFolder& folder,
                                        const std::string& failing)
{
    setenv("LD_PRELOAD", FAIL_FSYNC_PATH, 1);
    setenv("JAROKONV_TEST_FAIL_FSYNC", failing.c_str(), 1);
    const ProgramResult result = RunAmconv(arguments, folder);
    unsetenv("JAROKONV_TEST_FAIL_FSYNC");
    unsetenv("LD_PRELOAD");
    return result;
}

const std::string LostWrite =
    "I/O error 1117. The disk or drive could not be read or written: check it, or copy the files to another disk.";

TEST(Amconv, FlushThatFailsFailsTheFileWithTheOriginalBack)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const struct {
        const char* what;
        std::string failing;  // see FailFsync.cpp
        bool renamed;
    } cases[] = {
        {"the original, before its rename", "R.AMB:1", false},
        {"the converted file", "R.AMB:2", true},
        {"the folder, after the rename", "", true},
    };
    for (const auto& flush : cases) {
        SCOPED_TRACE(flush.what);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);
        const std::string failing = flush.failing.empty() ? fs::path(folder.Path()).filename().string() : flush.failing;

        const ProgramResult result = RunAmconvWithFailingFlush({"R.AMB"}, folder, failing);

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "") << "a success was reported";
        // After the rename the run undoes itself, as after any other failure there.
        EXPECT_EQ(result.standardError,
                  "amconv: R.AMB: " + LostWrite + (flush.renamed ? " The original is back as R.AMB." : "") + "\n");
        EXPECT_EQ(ReportNames(folder), (std::vector<std::string>{"R.AMB"}));
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == sample);
    }
}

// A batch flushes its files a group at a time, after their conversions returned: a file whose flush fails
// there is undone all the same (its converted file removed, the original back under its name), and the
// others of the group are converted and reported. A second run then converts what was undone.
TEST(Amconv, AnErrorWithoutAWindowsCodeKeepsTheSystemsOwnWords)
{
    // Every errno value without a Windows code is "I/O error 31"; the system's text tells them apart.
    const struct {
        int error;
        const char* words;
    } cases[] = {
        {ESTALE, "Stale file handle"},
        {ETIMEDOUT, "Connection timed out"},
        {ECONNRESET, "Connection reset by peer"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.words);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), "report\r\n");
        setenv("JAROKONV_TEST_FSYNC_ERROR", std::to_string(each.error).c_str(), 1);
        const ProgramResult result = RunAmconvWithFailingFlush({"R.AMB"}, folder, "R.AMB:2");
        unsetenv("JAROKONV_TEST_FSYNC_ERROR");

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardError,
                  std::string("amconv: R.AMB: I/O error 31 (") + each.words + "). The original is back as R.AMB.\n");
        EXPECT_EQ(ReadBytes(PathIn(folder, "R.AMB")), "report\r\n");
    }
}

TEST(Amconv, FlushThatFailsInABatchUndoesThatFileAlone)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string converted = ReferenceConversion(sample, RecordLayout::EndPadded);
    const struct {
        const char* what;
        std::string failing;  // see FailFsync.cpp
        std::vector<std::string> undone;
    } cases[] = {
        // B.AMB's first flush is its original's write-out before the rename; the second, its converted file's.
        {"one converted file", "B.AMB:2", {"one/B.AMB"}},
        // The folder's flush makes every file of that folder stable: all of them fail with it.
        {"one folder", "one", {"one/A.AMB", "one/B.AMB"}},
    };
    for (const auto& flush : cases) {
        SCOPED_TRACE(flush.what);
        TempFolder folder;
        const std::vector<std::string> names = {"one/A.AMB", "one/B.AMB", "two/C.AMB"};
        fs::create_directory(PathIn(folder, "one"));
        fs::create_directory(PathIn(folder, "two"));
        for (const std::string& name : names)
            WriteBytes(PathIn(folder, name), sample);

        const ProgramResult result = RunAmconvWithFailingFlush(names, folder, flush.failing);

        EXPECT_EQ(result.exitStatus, 1);
        std::string expectedOutput;
        std::string expectedErrors;
        for (const std::string& name : names) {
            const bool undone = std::count(flush.undone.begin(), flush.undone.end(), name) == 1;
            const std::string backup = name.substr(0, name.size() - 4) + "_OLD.AMB";
            if (undone) {
                expectedErrors += "amconv: " + name + ": " + LostWrite + " The original is back as " + name + ".\n";
                EXPECT_TRUE(ReadBytes(PathIn(folder, name)) == sample) << name;
                EXPECT_FALSE(FileExists(PathIn(folder, backup))) << backup;
            } else {
                expectedOutput += "Converted: " + name + "\n";
                EXPECT_TRUE(ReadBytes(PathIn(folder, name)) == converted) << name;
                EXPECT_TRUE(ReadBytes(PathIn(folder, backup)) == sample) << backup;
            }
        }
        // The count at the end counts a file as converted only once its flush passed.
        const std::size_t undone = flush.undone.size();
        expectedErrors +=
            "amconv: " + std::to_string(names.size() - undone) + " converted, " + std::to_string(undone) + " failed\n";
        EXPECT_EQ(result.standardOutput, expectedOutput);
        EXPECT_EQ(result.standardError, expectedErrors);

        const ProgramResult again = RunAmconv(names, folder);
        EXPECT_EQ(again.exitStatus, 0) << again.standardError;
        for (const std::string& name : names)
            EXPECT_TRUE(ReadBytes(PathIn(folder, name)) == converted) << name;
    }
}

// A run killed before its flush leaves a pair that matches but may not be on the disk: a second run
// flushes such a pair before it passes over it as converted, and a lone backup that --restore renames back.
TEST(Amconv, PairPassedOverOrRestoredIsFlushedFirst)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    {
        SCOPED_TRACE("a converted pair, skipped");
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);
        ASSERT_EQ(RunAmconv({"R.AMB"}, folder).exitStatus, 0);
        const std::string converted = ReadBytes(PathIn(folder, "R.AMB"));
        const ProgramResult result = RunAmconvWithFailingFlush({"R.AMB"}, folder, "R_OLD.AMB");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardError, "amconv: R.AMB: " + LostWrite + "\n");
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == converted);
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R_OLD.AMB")) == sample);
    }
    {
        SCOPED_TRACE("a lone backup, restored");
        TempFolder folder;
        WriteBytes(PathIn(folder, "R_OLD.AMB"), sample);
        const ProgramResult result =
            RunAmconvWithFailingFlush({"--restore", "R.AMB"}, folder, fs::path(folder.Path()).filename().string());
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError,
                  "amconv: R.AMB: " + LostWrite + " The original is kept as R.AMB.\n");
        EXPECT_EQ(ReportNames(folder), (std::vector<std::string>{"R.AMB"}));
    }
}

// A file converted earlier in the same batch is still held open for its flush when a later task opens it:
// the later task waits for that flush instead of taking it for another program's file (I/O error 32).
TEST(Amconv, FileConvertedEarlierInTheBatchIsTakenUpAfterItsFlush)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string converted = ReferenceConversion(sample, RecordLayout::EndPadded);
    {
        SCOPED_TRACE("a name given twice");
        TempFolder folder;
        WriteBytes(PathIn(folder, "A.AMB"), sample);
        const ProgramResult result = RunAmconv({"A.AMB", "A.AMB"}, folder);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardOutput, "Converted: A.AMB\n");
        EXPECT_EQ(
            result.standardError,
            "amconv: A.AMB: skipped: converted already; use --force to convert it\namconv: 1 converted, 1 skipped\n");
        EXPECT_TRUE(ReadBytes(PathIn(folder, "A.AMB")) == converted);
    }
    {
        SCOPED_TRACE("-n: a new file converted on");
        TempFolder folder;
        WriteBytes(PathIn(folder, "A.AMB"), sample);
        const ProgramResult result = RunAmconv({"-n", "A.AMB", "B.AMB", "B.AMB", "C.AMB"}, folder);
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_EQ(result.standardOutput, "Converted: A.AMB -> B.AMB\nConverted: B.AMB -> C.AMB\n");
        EXPECT_TRUE(ReadBytes(PathIn(folder, "B.AMB")) == converted);
        EXPECT_TRUE(ReadBytes(PathIn(folder, "C.AMB")) == ReferenceConversion(converted, RecordLayout::EndPadded));
    }
}

// Another program acts on a batch's first file while the second is converted: after the first file's own
// checks passed, before the group's flush. Each file is looked at again before its line: the first is
// undone (or, where its name is taken, left as the backup and named) and counted as failed.
TEST(Amconv, BatchLooksAtEachFileAgainBeforeItsLine)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string converted = ReferenceConversion(sample, RecordLayout::EndPadded);
    const std::string changed =
        "I/O error 32. Another program has the file open (for writing, or without letting it "
        "be moved), or changed it: wait until it is closed.";
    const std::string back = " The original is back as A.AMB.";
    const struct {
        const char* what;
        std::vector<std::string> act;  // see ActAtLaterRename.cpp
        std::string undone;            // what follows the failure's words
        std::string report;            // A.AMB afterwards
        bool backupLeft;               // A_OLD.AMB, the sample, is still there
    } cases[] = {
        {"the converted file moved away", {"JAROKONV_TEST_MOVE=A.AMB=moved"}, back, sample, false},
        {"the converted file removed", {"JAROKONV_TEST_REMOVE=A.AMB"}, back, sample, false},
        // Its bytes are another program's now: not removed, the original kept under the backup's name.
        {"the converted file rewritten in place",
         {"JAROKONV_TEST_REWRITE=A.AMB"},
         " The original is kept as A_OLD.AMB: the incomplete conversion A.AMB could not be removed; run `amconv "
         "--restore A.AMB`.",
         "#" + converted.substr(1),
         true},
        {"another file moved onto the converted one",
         {"JAROKONV_TEST_MOVE=other=A.AMB"},
         " The original is kept as A_OLD.AMB: putting it back failed (I/O error 183).",
         "other program's",
         true},
        {"the backup opened for writing", {"JAROKONV_TEST_REWRITE=A_OLD.AMB"}, back, sample, false},
        {"the backup rewritten in place where no lease is granted",
         {"JAROKONV_TEST_REWRITE=A_OLD.AMB", "JAROKONV_TEST_LEASE_ERROR=" + std::to_string(EINVAL)},
         back,
         "#" + sample.substr(1),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        WriteBytes(PathIn(folder, "A.AMB"), sample);
        WriteBytes(PathIn(folder, "B.AMB"), sample);
        WriteBytes(PathIn(folder, "other"), "other program's");
        std::vector<std::string> environment = {
            std::string("LD_PRELOAD=") + ACT_AT_LATER_RENAME_PATH + ":" + REFUSE_LEASES_PATH,
            "JAROKONV_TEST_AT_RENAME_OF=B.AMB"};
        environment.insert(environment.end(), c.act.begin(), c.act.end());

        const ProgramResult result = RunAmconv({"A.AMB", "B.AMB"}, folder, environment);

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "Converted: B.AMB\n");
        EXPECT_EQ(result.standardError, "amconv: A.AMB: " + changed + c.undone + "\namconv: 1 converted, 1 failed\n");
        EXPECT_TRUE(FileExists(PathIn(folder, "A.AMB")) && ReadBytes(PathIn(folder, "A.AMB")) == c.report);
        EXPECT_EQ(FileExists(PathIn(folder, "A_OLD.AMB")), c.backupLeft);
        if (c.backupLeft) {
            EXPECT_TRUE(ReadBytes(PathIn(folder, "A_OLD.AMB")) == sample);
        }
        EXPECT_TRUE(ReadBytes(PathIn(folder, "B.AMB")) == converted);
        EXPECT_TRUE(ReadBytes(PathIn(folder, "B_OLD.AMB")) == sample);
    }
}

// A batch holds each group's files open until their flush; with few descriptors allowed the groups are
// smaller, and no file fails for want of one (EMFILE, "Too many open files").
TEST(Amconv, BatchStaysWithinTheDescriptorLimit)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    TempFolder folder;
    std::vector<std::string> arguments = {"--nofile=48", AmconvProgram().native()};
    for (int i = 0; i < 60; ++i) {
        const std::string name = "R" + std::to_string(i) + ".AMB";
        WriteBytes(PathIn(folder, name), sample);
        arguments.push_back(name);
    }

    const ProgramResult result = RunProgram("/usr/bin/prlimit", arguments, folder.Path());

    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(std::count(result.standardOutput.begin(), result.standardOutput.end(), '\n'), 60);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R59.AMB")) == ReferenceConversion(sample, RecordLayout::EndPadded));
}

TEST(Amconv, FlushThatFailsFailsANewFileAndARestore)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    {
        SCOPED_TRACE("-n: the new file is removed again");
        TempFolder folder;
        WriteBytes(PathIn(folder, "IN.AMB"), sample);
        const ProgramResult result = RunAmconvWithFailingFlush({"-n", "IN.AMB", "OUT.AMB"}, folder, "OUT.AMB");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, "amconv: IN.AMB -> OUT.AMB: " + LostWrite + "\n");
        EXPECT_FALSE(FileExists(PathIn(folder, "OUT.AMB")));
        EXPECT_TRUE(ReadBytes(PathIn(folder, "IN.AMB")) == sample);
    }
    {
        SCOPED_TRACE("--restore: the original is back under the report's name");
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);
        ASSERT_EQ(RunAmconv({"R.AMB"}, folder).exitStatus, 0);
        const ProgramResult result = RunAmconvWithFailingFlush({"--restore", "R.AMB"}, folder, "R.AMB");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError,
                  "amconv: R.AMB: " + LostWrite + " The original is kept as R.AMB.\n");
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == sample);
    }
}

}  // namespace
