// What kill -9 (or a power cut) leaves at each exact step of a conversion or a restore, made with a stand-in
// that kills amconv right after a chosen call: --info and a re-run name the state and fail (never 183), and
// --restore puts the original back byte for byte, leaving nothing else in the folder.

#include "AmconvRun.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

namespace {

struct StoppedStep {
    const char* name;
    std::vector<std::string> command;  // stopped; run on R.AMB, converted first when `afterConversion`
    bool afterConversion;
    const char* killAfter;  // JAROKONV_TEST_KILL_AFTER
    bool noSafeRename;      // a file system without RENAME_NOREPLACE and RENAME_EXCHANGE, as FUSE
    const char* named;      // what --info and a re-run say of R.AMB, after "amconv: R\.AMB: " (a pattern)
    const char* jsonKey;    // --json's "stopped_run" for it
};

const char* const Swapped =
    "holds the original, and its backup R_OLD\\.AMB the conversion: a restore was stopped; run `amconv --restore "
    "R\\.AMB`\\.";
const char* const OneFile =
    "one file with R_OLD\\.AMB \\(two names of one file\\): a rename was stopped; run `amconv --restore R\\.AMB`\\.";
const char* const Missing =
    "missing, but its backup R_OLD\\.AMB is there: a conversion was stopped; run `amconv --restore R\\.AMB`\\.";
const char* const Leftover =
    "~JK[0-9A-F]{16}\\.R(_OLD)?\\.AMB\\.(tmp|del) was left beside it by a stopped run; run `amconv --restore "
    "R\\.AMB`\\.";

const std::vector<std::string> Restore = {"--restore", "R.AMB"};
const std::vector<std::string> Convert = {"R.AMB"};

// Where the file system cannot swap, a restore moves the converted file aside (link, then the old name moved
// aside and removed), renames the backup back (the same three steps) and removes the file aside.
const StoppedStep StoppedSteps[] = {
    {"a restore between its swap and its removal", Restore, true, "renameat2:1", false, Swapped, "swapped"},
    {"a conversion's rename between its link and its unlink", Convert, false, "linkat:1", true, OneFile, "one-file-under-both-names"},
    {"a conversion's rename with its old name moved aside", Convert, false, "renameat:1", true, Missing, "report-missing"},
    {"a restore with the converted file linked aside", Restore, true, "linkat:1", true, Leftover, "leftover"},
    {"a restore with the report's name moved aside", Restore, true, "renameat:1", true, Missing, "report-missing"},
    {"a restore with the report's name removed", Restore, true, "unlinkat:1", true, Missing, "report-missing"},
    {"a restore with the backup linked back", Restore, true, "linkat:2", true, OneFile, "one-file-under-both-names"},
    {"a restore with the backup's name moved aside", Restore, true, "renameat:2", true, Leftover, "leftover"},
    {"a restore with the backup's old name removed", Restore, true, "unlinkat:2", true, Leftover, "leftover"},
};

// The files of the folder, but for the captures of amconv's output.
std::vector<NativeString> FilesLeft(const TempFolder& folder)
{
    std::vector<NativeString> left;
    for (const NativeString& name : FolderContents(folder.Path())) {
        if (name.find(".capture") == std::string::npos)
            left.push_back(name);
    }
    return left;
}

std::vector<std::string> KilledAt(const StoppedStep& step)
{
    std::vector<std::string> environment{std::string("LD_PRELOAD=") + KILL_AT_CALL_PATH,
                                         std::string("JAROKONV_TEST_KILL_AFTER=") + step.killAfter};
    if (step.noSafeRename)
        environment.push_back("JAROKONV_TEST_NO_NOREPLACE=1");
    return environment;
}

TEST(AmconvStoppedRun, EachStateIsNamedByInfoAndARerunAndMendedByRestore)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    for (const StoppedStep& step : StoppedSteps) {
        SCOPED_TRACE(step.name);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);
        if (step.afterConversion) {
            ASSERT_EQ(RunAmconv({"R.AMB"}, folder).exitStatus, 0);
        }
        ASSERT_EQ(RunAmconv(step.command, folder, KilledAt(step)).exitStatus, 128 + SIGKILL)
            << "the stand-in did not stop the run";

        const std::regex line(std::string("amconv: R\\.AMB: ") + step.named + "\n");
        const ProgramResult info = RunAmconv({"--info", "R.AMB"}, folder);
        EXPECT_EQ(info.exitStatus, 1);
        EXPECT_TRUE(std::regex_match(info.standardError, line)) << info.standardError;
        const ProgramResult json = RunAmconv({"--info", "--json", "R.AMB"}, folder);
        EXPECT_NE(json.standardOutput.find(std::string("\"stopped_run\":\"") + step.jsonKey + "\",\"restore\":\"R.AMB\""),
                  std::string::npos)
            << json.standardOutput;
        const ProgramResult rerun = RunAmconv({"R.AMB"}, folder);
        EXPECT_EQ(rerun.exitStatus, 1);
        EXPECT_TRUE(std::regex_match(rerun.standardError, line)) << rerun.standardError;

        const ProgramResult restore = RunAmconv({"--restore", "R.AMB"}, folder);
        EXPECT_EQ(restore.exitStatus, 0) << restore.standardError;
        EXPECT_EQ(restore.standardOutput, "Restored: R.AMB" + NewLine);
        EXPECT_EQ(FilesLeft(folder), std::vector<NativeString>{"R.AMB"});
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == sample) << "the original is not back byte for byte";
        EXPECT_EQ(RunAmconv({"R.AMB"}, folder).exitStatus, 0) << "the mended report does not convert";
    }
}

// -n writes OUT under a name of its own and moves it into place once whole: stopped right before, it leaves
// no OUT, and the file it left is named by --info and removed by --restore once OUT holds its bytes.
TEST(AmconvStoppedRun, NewFileStoppedBeforeItsMoveLeavesNoOutput)
{
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    WriteBytes(PathIn(folder, "R.AMB"), sample);
    const std::vector<std::string> newFile{"-n", "R.AMB", "OUT.AMB"};
    ASSERT_EQ(RunAmconv(newFile, folder,
                        {std::string("LD_PRELOAD=") + KILL_AT_CALL_PATH, "JAROKONV_TEST_KILL_BEFORE=renameat2:1"})
                  .exitStatus,
              128 + SIGKILL);
    EXPECT_FALSE(FileExists(PathIn(folder, "OUT.AMB"))) << "a stopped -n left its output";

    const ProgramResult info = RunAmconv({"--info", "OUT.AMB"}, folder);
    EXPECT_EQ(info.exitStatus, 1);
    EXPECT_TRUE(std::regex_match(info.standardError,
                                 std::regex("amconv: OUT\\.AMB: ~JK[0-9A-F]{16}\\.OUT\\.AMB\\.tmp was left beside it by "
                                            "a stopped run; run `amconv --restore OUT\\.AMB`\\.\n")))
        << info.standardError;

    ASSERT_EQ(RunAmconv(newFile, folder).exitStatus, 0);
    const ProgramResult restore = RunAmconv({"--restore", "OUT.AMB"}, folder);
    EXPECT_EQ(restore.exitStatus, 0) << restore.standardError;
    EXPECT_EQ(FilesLeft(folder), (std::vector<NativeString>{"OUT.AMB", "R.AMB"}));
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == sample);
}

// A file under a name of a run's own that holds bytes the report does not is not the run's to remove:
// --restore leaves it and says so, whatever else it mends.
TEST(AmconvStoppedRun, RestoreLeavesALeftoverThatHoldsOtherBytes)
{
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    WriteBytes(PathIn(folder, "R.AMB"), sample);
    ASSERT_EQ(RunAmconv({"R.AMB"}, folder).exitStatus, 0);
    const std::string other = sample.substr(0, 100) + "not in the report\r\n";
    WriteBytes(PathIn(folder, "~JK0123456789ABCDEF.R.AMB.tmp"), other);

    const ProgramResult restore = RunAmconv({"--restore", "R.AMB"}, folder);

    EXPECT_EQ(restore.exitStatus, 1);
    EXPECT_EQ(restore.standardError, "amconv: R.AMB: ~JK0123456789ABCDEF.R.AMB.tmp, left beside it by a "
                                     "stopped run, was not removed: not every byte of it is in R.AMB; look at it, "
                                     "then move it away." +
                                         NewLine);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == sample);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "~JK0123456789ABCDEF.R.AMB.tmp")) == other);
}

}  // namespace
