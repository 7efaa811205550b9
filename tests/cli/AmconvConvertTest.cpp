// End-to-end tests of amconv converting in place: samples, batches that go on past a failure, the files
// a second run skips, what --force converts anyway and what a stopped run left.

#include "rules/RecordRules.h"
#include "ReferenceConversion.h"
#include "AmconvRun.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct SampleCase {
    const char* name;
    const char* backupName;
    RecordLayout layout;
};

class AmconvSample : public testing::TestWithParam<SampleCase> {};

TEST_P(AmconvSample, ConvertsInPlaceAndKeepsTheOriginalAsBackup)
{
    const SampleCase sample = GetParam();
    TempFolder folder;
    const std::string original = ReadBytes(SampleFile(sample.name));
    WriteBytes(PathIn(folder, sample.name), original);

    const ProgramResult result = RunAmconv({Argument(folder, sample.name)}, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "Converted: " + Argument(folder, sample.name) + NewLine);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(ReadBytes(PathIn(folder, sample.backupName)), original);
    const std::string converted = ReadBytes(PathIn(folder, sample.name));
    EXPECT_EQ(converted.size(), original.size() + 11 * (std::count(original.begin(), original.end(), '\n') - 8));
    EXPECT_TRUE(converted == ReferenceConversion(original, sample.layout))
        << "the converted " << sample.name << " differs from the expected bytes";
}

INSTANTIATE_TEST_SUITE_P(Samples, AmconvSample,
                         testing::Values(SampleCase{"MINTA01.AMB", "MINTA01_OLD.AMB", RecordLayout::EndPadded},
                                         SampleCase{"MINTA01.AM1", "MINTA01_OLD.AM1", RecordLayout::Column195}),
                         [](const testing::TestParamInfo<SampleCase>& info) { return info.param.layout.name; });

TEST(Amconv, NamesTheFileWithItsAccentsAsGiven)
{
    TempFolder folder;
    const std::string name = "ÁRVÍZTŰRŐ tükörfúrógép ŐÜÖ.AMB";
    WriteBytes(PathIn(folder, name), ReadBytes(SampleFile("MINTA01.AMB")));

    const ProgramResult result = RunAmconv({Argument(folder, name)}, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "Converted: " + Argument(folder, name) + NewLine);
    EXPECT_TRUE(FileExists(PathIn(folder, "ÁRVÍZTŰRŐ tükörfúrógép ŐÜÖ_OLD.AMB")));
}

TEST(Amconv, ReportsFailedFilesAndGoesOnWithTheOthers)
{
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AM1"));
    WriteBytes(PathIn(folder, "first.AMB"), sample);
    WriteBytes(PathIn(folder, "taken.AM1"), "report\r\n");
    WriteBytes(PathIn(folder, "taken_OLD.AM1"), "earlier backup\r\n");
    WriteBytes(PathIn(folder, "last.AM1"), sample);
    const std::string missing = Argument(folder, "missing.AMB");
    const std::string taken = Argument(folder, "taken.AM1");

    const ProgramResult result =
        RunAmconv({Argument(folder, "first.AMB"), missing, taken, Argument(folder, "last.AM1")}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Converted: " + Argument(folder, "first.AMB") + NewLine +
                                         "Converted: " + Argument(folder, "last.AM1") + NewLine);
    EXPECT_EQ(result.standardError, "amconv: " + missing + ": The specified file was not found. " + FileNotFoundHint + NewLine +
                                        "amconv: " + taken + ": an earlier backup " +
                                        Argument(folder, "taken_OLD.AM1") +
                                        " stands beside a report that is not its conversion (a new export?): move " +
                                        Argument(folder, "taken_OLD.AM1") +
                                        " out of the folder (for example into an archive folder), then convert " +
                                        taken + "." + NewLine + "amconv: 2 converted, 2 failed" + NewLine);
    // The failure in the middle stopped neither file around it, and changed nothing of its own.
    EXPECT_TRUE(ReadBytes(PathIn(folder, "first.AMB")) == ReferenceConversion(sample, RecordLayout::EndPadded));
    EXPECT_TRUE(ReadBytes(PathIn(folder, "last.AM1")) == ReferenceConversion(sample, RecordLayout::Column195));
    EXPECT_EQ(ReadBytes(PathIn(folder, "taken.AM1")), "report\r\n");
    EXPECT_EQ(ReadBytes(PathIn(folder, "taken_OLD.AM1")), "earlier backup\r\n");
    EXPECT_FALSE(FileExists(PathIn(folder, "missing.AMB")));
    EXPECT_FALSE(FileExists(PathIn(folder, "missing_OLD.AMB")));
}

TEST(Amconv, SecondRunOverAFolderSkipsEveryFileAndChangesNoByte)
{
    TempFolder folder;
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string am1 = ReadBytes(SampleFile("MINTA01.AM1"));
    WriteBytes(PathIn(folder, "A.AMB"), amb);
    WriteBytes(PathIn(folder, "B.AM1"), am1);
    const ProgramResult first = RunAmconv(ReportNames(folder), folder);
    ASSERT_EQ(first.exitStatus, 0) << first.standardError;
    const auto afterFirst = FolderBytes(folder);
    ASSERT_EQ(ReportNames(folder), (std::vector<std::string>{"A.AMB", "A_OLD.AMB", "B.AM1", "B_OLD.AM1"}));

    const ProgramResult second = RunAmconv(ReportNames(folder), folder);

    EXPECT_EQ(second.exitStatus, 0);
    EXPECT_EQ(second.standardOutput, "");
    EXPECT_EQ(second.standardError, "amconv: A.AMB: skipped: converted already; use --force to convert it" + NewLine +
                                        "amconv: A_OLD.AMB: skipped: a backup; use --force to convert it" + NewLine +
                                        "amconv: B.AM1: skipped: converted already; use --force to convert it" +
                                        NewLine + "amconv: B_OLD.AM1: skipped: a backup; use --force to convert it" +
                                        NewLine + "amconv: 4 skipped" + NewLine);
    EXPECT_TRUE(FolderBytes(folder) == afterFirst) << "the second run changed a file";
    EXPECT_EQ(ReadBytes(PathIn(folder, "A_OLD.AMB")), amb);
    EXPECT_EQ(ReadBytes(PathIn(folder, "B_OLD.AM1")), am1);
}

TEST(Amconv, ConvertedFileWhoseBackupWasMovedAwayIsSkipped)
{
    TempFolder folder;
    const std::string converted = ReferenceConversion(ReadBytes(SampleFile("MINTA01.AM1")), RecordLayout::Column195);
    WriteBytes(PathIn(folder, "R.AM1"), converted);
    WriteBytes(PathIn(folder, "S.AM1"), ReadBytes(SampleFile("MINTA01.AM1")));

    const ProgramResult result = RunAmconv({"R.AM1", "S.AM1"}, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "Converted: S.AM1" + NewLine);
    EXPECT_EQ(result.standardError, "amconv: R.AM1: skipped: looks converted already; use --force to convert it" +
                                        NewLine + "amconv: 1 converted, 1 skipped" + NewLine);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AM1")) == converted);
    EXPECT_FALSE(FileExists(PathIn(folder, "R_OLD.AM1")));
}

// Reports that were never converted but are blank at the eleven places by chance: each is converted.
TEST(Amconv, ReportsBlankWhereAConversionPutsBlanksAreConvertedNotSkipped)
{
    const std::string header = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\n";
    // Columns 1-9, an empty field 2 (10-14), a short field 3 (15-23), then text with a blank in column 26.
    std::string emptyField = "123456789" + std::string(5, ' ') + "A" + std::string(8, ' ') + "XY KOVACS JANOS";
    emptyField += std::string(254 - emptyField.size(), ' ');
    const struct {
        const char* what;
        std::string records;
    } cases[] = {
        {"a blank record", std::string(265, ' ') + "\r\n"},
        {"short records with blank filler",
         "12345" + std::string(11, ' ') + "\r\n" + "9" + std::string(11, ' ') + "\r\n"},
        {"an empty field 2 with blank filler", emptyField + "\r\n" + emptyField + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), header + c.records);
        const std::string verdict = RunAmconv({"--info", "R.AMB"}, folder).standardOutput;
        EXPECT_NE(
            verdict.find(", cannot tell (every record is blank where a conversion puts blanks, as filler can be)"),
            std::string::npos)
            << verdict;

        const ProgramResult result = RunAmconv({"R.AMB"}, folder);

        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardError, "");
        EXPECT_EQ(result.standardOutput, "Converted: R.AMB" + NewLine);
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) ==
                    ReferenceConversion(header + c.records, RecordLayout::EndPadded));
        // A second run proves the conversion against the backup and skips it.
        const ProgramResult second = RunAmconv({"R.AMB", "R_OLD.AMB"}, folder);
        EXPECT_EQ(second.exitStatus, 0);
        EXPECT_EQ(second.standardError, "amconv: R.AMB: skipped: converted already; use --force to convert it" +
                                            NewLine +
                                            "amconv: R_OLD.AMB: skipped: a backup; use --force to convert it" +
                                            NewLine + "amconv: 2 skipped" + NewLine);
    }
}

// A month without visits: the report holds its header alone. Converted once, it is skipped after.
TEST(Amconv, HeaderOnlyReportConvertedBeforeIsSkippedAndExitsWithZero)
{
    TempFolder folder;
    const std::string header = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\n";
    WriteBytes(PathIn(folder, "H.AMB"), header);
    ASSERT_EQ(RunAmconv({"H.AMB"}, folder).exitStatus, 0);

    const ProgramResult second = RunAmconv({"H.AMB", "H_OLD.AMB"}, folder);

    EXPECT_EQ(second.exitStatus, 0);
    EXPECT_EQ(second.standardOutput, "");
    EXPECT_EQ(second.standardError, "amconv: H.AMB: skipped: converted already; use --force to convert it" + NewLine +
                                        "amconv: H_OLD.AMB: skipped: a backup; use --force to convert it" + NewLine +
                                        "amconv: 2 skipped" + NewLine);
    EXPECT_EQ(ReadBytes(PathIn(folder, "H_OLD.AMB")), header);
}

// What a run stopped without its undo leaves (a power cut, kill -9): a backup without its report, and a
// report that is a beginning of its backup's conversion. Every mode names them and fails; --restore mends
// them; nothing else changes a byte.
TEST(Amconv, WhatAStoppedRunLeftIsNamedNeverSkippedAndRestored)
{
    TempFolder folder;
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::size_t written = 45056;
    const std::string converted = WriteWhatAStoppedRunLeft(folder, written, 4096);
    const auto before = FolderBytes(folder);
    const std::string incomplete = "incomplete conversion, ends after " + std::to_string(written) + " of " +
                                   std::to_string(converted.size()) + " bytes; run `amconv --restore I.AMB`";
    const std::string loneBackup =
        "its report L.AMB is missing: a conversion was stopped; run `amconv --restore L.AMB`.";

    const ProgramResult rerun = RunAmconv({"I.AMB", "I_OLD.AMB", "L_OLD.AMB"}, folder);
    EXPECT_EQ(rerun.exitStatus, 1);
    EXPECT_EQ(rerun.standardOutput, "");
    EXPECT_EQ(rerun.standardError, "amconv: I.AMB: " + incomplete + "." + NewLine +
                                       "amconv: I_OLD.AMB: skipped: a backup; use --force to convert it" + NewLine +
                                       "amconv: L_OLD.AMB: " + loneBackup + NewLine + "amconv: 1 skipped, 2 failed" +
                                       NewLine);

    const ProgramResult byReportName = RunAmconv({"L.AMB"}, folder);
    EXPECT_EQ(byReportName.exitStatus, 1);
    EXPECT_EQ(byReportName.standardError,
              "amconv: L.AMB: missing, but its backup L_OLD.AMB is there: a conversion "
              "was stopped; run `amconv --restore L.AMB`." +
                  NewLine);

    const ProgramResult info = RunAmconv({"--info", "I.AMB", "L_OLD.AMB"}, folder);
    EXPECT_EQ(info.exitStatus, 1);
    EXPECT_EQ(info.standardOutput, "");
    EXPECT_EQ(info.standardError, "amconv: I.AMB: " + incomplete + "." + NewLine + "amconv: L_OLD.AMB: " + loneBackup +
                                      NewLine + "amconv: 2 failed" + NewLine);

    const ProgramResult verify = RunAmconv({"--verify", "I.AMB", "L_OLD.AMB"}, folder);
    EXPECT_EQ(verify.exitStatus, 1);
    EXPECT_EQ(verify.standardOutput, "I.AMB: " + incomplete + NewLine);
    EXPECT_EQ(verify.standardError,
              "amconv: L_OLD.AMB: " + loneBackup + NewLine + "amconv: 1 incomplete, 1 failed" + NewLine);
    EXPECT_TRUE(FolderBytes(folder) == before) << "a run changed a file";

    const ProgramResult restore = RunAmconv({"--restore", "I.AMB", "L_OLD.AMB"}, folder);
    EXPECT_EQ(restore.exitStatus, 0);
    EXPECT_EQ(restore.standardOutput, "Restored: I.AMB" + NewLine + "Restored: L.AMB" + NewLine);
    EXPECT_EQ(ReportNames(folder), (std::vector<std::string>{"I.AMB", "L.AMB"}));
    EXPECT_TRUE(ReadBytes(PathIn(folder, "I.AMB")) == amb);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "L.AMB")) == amb);
}

// What --force converts, as the window would: a backup into a new pair, a converted file a second time.
TEST(Amconv, ForceConvertsBackupsAndConvertedFilesAsTheWindowDoes)
{
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string convertedAmb = ReferenceConversion(amb, RecordLayout::EndPadded);
    TempFolder folder;
    WriteBytes(PathIn(folder, "A_OLD.AMB"), amb);
    WriteBytes(PathIn(folder, "C.AMB"), convertedAmb);

    const ProgramResult result = RunAmconv({"--force", "A_OLD.AMB", "C.AMB"}, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "Converted: A_OLD.AMB" + NewLine + "Converted: C.AMB" + NewLine);
    EXPECT_EQ(result.standardError, "amconv: 2 converted" + NewLine);
    EXPECT_EQ(ReadBytes(PathIn(folder, "A_OLD_OLD.AMB")), amb);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "A_OLD.AMB")) == convertedAmb);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "C_OLD.AMB")) == convertedAmb);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "C.AMB")) == ReferenceConversion(convertedAmb, RecordLayout::EndPadded));
}

struct EndMarkCase {
    const char* what;
    std::vector<std::string> arguments;
    std::string tail;        // what follows the sample's text
    const char* written;     // the converted file
    std::string resultLine;  // standard output
    std::string warning;     // standard error
};

TEST(Amconv, TextEndingAtAnEndMarkWithBytesAfterItIsConvertedWithAWarning)
{
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string stays = "; the 10 bytes after it were left out (they stay in ";
    const std::vector<EndMarkCase> cases = {
        {"in place",
         {"E.AMB"},
         "\x1A"
         "old tail\r\n",
         "E.AMB",
         "Converted: E.AMB",
         "amconv: E.AMB: warning: the text ends at the end mark (0x1A) at byte 77111" + stays + "E_OLD.AMB)" + NewLine},
        {"into a new file",
         {"-n", "E.AMB", "F.AMB"},
         "\x1A"
         "old tail\r\n",
         "F.AMB",
         "Converted: E.AMB -> F.AMB",
         "amconv: E.AMB -> F.AMB: warning: the text ends at the end mark (0x1A) at byte 77111" + stays + "E.AMB)" +
             NewLine},
        {"one byte after it",
         {"E.AMB"},
         "\x1A\x1A",
         "E.AMB",
         "Converted: E.AMB",
         "amconv: E.AMB: warning: the text ends at the end mark (0x1A) at byte 77111; the 1 byte after it was "
         "left out (it stays in E_OLD.AMB)" +
             NewLine},
        {"an end mark last of all", {"E.AMB"}, "\x1A", "E.AMB", "Converted: E.AMB", ""},
    };
    for (const EndMarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        WriteBytes(PathIn(folder, "E.AMB"), amb + c.tail);

        const ProgramResult result = RunAmconv(c.arguments, folder);

        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardOutput, c.resultLine + NewLine);
        EXPECT_EQ(result.standardError, c.warning);
        EXPECT_TRUE(ReadBytes(PathIn(folder, c.written)) == ReferenceConversion(amb, RecordLayout::EndPadded));
    }
}

// Windows allows these in names as well.
TEST(Amconv, BidirectionalControlsInNamesAreShownEscaped)
{
    TempFolder folder;
    const std::string name = "report\u202Egnp.AMB";
    WriteBytes(PathIn(folder, name), "header\r\n");
    const std::string missing = Argument(folder, "gone\u2067.AMB");

    const ProgramResult result = RunAmconv({name, missing}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Converted: report\\u202egnp.AMB" + NewLine);
    EXPECT_EQ(result.standardError, "amconv: " + Argument(folder, "gone\\u2067.AMB") +
                                        ": The specified file was not found. " + FileNotFoundHint + NewLine +
                                        "amconv: 1 converted, 1 failed" + NewLine);
}

// A folder where a file is meant is named as a folder, and on Windows a restore of a pair that is one file
// says so: the window's message stays, the hint tells what it is.
TEST(Amconv, AFolderOrOneFileUnderBothNamesIsNamedAsSuch)
{
    const std::string folderHint = "It is a folder, not a file.";
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> folders;
        bool backupLinkedToReport;
        std::string expectedError;
    } cases[] = {
        {"a folder to convert", {"D.AMB"}, {"D.AMB"}, false, "amconv: D.AMB: File access denied. " + folderHint},
        {"a folder under the backup name",
         {"R.AMB"},
         {"R_OLD.AMB"},
         false,
         "amconv: R.AMB: I/O error 183. " + folderHint},
        {"a folder as the new file",
         {"-n", "R.AMB", "out.AMB"},
         {"out.AMB"},
         false,
         "amconv: R.AMB -> out.AMB: I/O error 80. " + folderHint},
        {"a folder to restore",
         {"--restore", "D.AMB"},
         {"D.AMB"},
         false,
         "amconv: D.AMB: File access denied. " + folderHint},
#ifdef _WIN32
        // Where a rename never makes a second name, only a user's hard links do; on POSIX a stopped rename
        // leaves them, and --restore mends them (AmconvStoppedRun).
        {"one file under both names",
         {"--restore", "R.AMB"},
         {},
         true,
         "amconv: R.AMB: I/O error 32. The file and its backup are one file under two names (hard links): "
         "there is no separate original to put back."},
#endif
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), "report\r\n");
        WriteBytes(PathIn(folder, "D_OLD.AMB"), "report\r\n");
        for (const std::string& name : each.folders)
            CreateFolder(PathIn(folder, name));
        if (each.backupLinkedToReport)
            std::filesystem::create_hard_link(std::filesystem::path(PathIn(folder, "R.AMB")), std::filesystem::path(PathIn(folder, "R_OLD.AMB")));

        const ProgramResult result = RunAmconv(each.arguments, folder);

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardError, each.expectedError + NewLine);
        EXPECT_EQ(ReadBytes(PathIn(folder, "R.AMB")), "report\r\n");
    }
}

}  // namespace
