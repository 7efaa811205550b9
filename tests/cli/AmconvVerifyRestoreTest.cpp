// End-to-end tests of amconv --verify and --restore.

#include "AmconvRun.h"
#include "ReferenceConversion.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The window converts a backup again when one is picked: --force lets --verify and --restore take it.
TEST(Amconv, ForceLetsVerifyAndRestoreTakeABackupThatWasConvertedItself)
{
    TempFolder folder;
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    WriteBytes(PathIn(folder, "R.AMB"), amb);
    ASSERT_EQ(RunAmconv({"R.AMB"}, folder).exitStatus, 0);
    ASSERT_EQ(RunAmconv({"--force", "R_OLD.AMB"}, folder).exitStatus, 0);

    // Without --force a backup is skipped rather than compared, as the next test's standard error
    // shows. With it, R_OLD.AMB is checked against R_OLD_OLD.AMB, which holds the sample's own
    // bytes.
    const ProgramResult verify = RunAmconv({"--verify", "--force", "R_OLD.AMB"}, folder);
    EXPECT_EQ(verify.exitStatus, 0);
    EXPECT_EQ(verify.standardOutput, "R_OLD.AMB: matches its backup R_OLD_OLD.AMB" + NewLine);

    const ProgramResult restore = RunAmconv({"--restore", "--force", "R_OLD.AMB"}, folder);
    EXPECT_EQ(restore.exitStatus, 0);
    EXPECT_EQ(restore.standardOutput, "Restored: R_OLD.AMB" + NewLine);
    // Restoring puts the sample's bytes back under R_OLD.AMB and removes R_OLD_OLD.AMB, so the
    // folder keeps only R.AMB and R_OLD.AMB.
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R_OLD.AMB")) == amb);
    EXPECT_EQ(ReportNames(folder), (std::vector<std::string>{"R.AMB", "R_OLD.AMB"}));
}

TEST(Amconv, VerifyPrintsALineForEachFileAndFailsWhenAnyDiffers)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "MINTA01.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));
    WriteBytes(PathIn(folder, "MINTA01.AM1"), ReadBytes(SampleFile("MINTA01.AM1")));
    // edited.AMB starts as an exact copy of the sample, so its conversion gets its own backup
    // edited_OLD.AMB and verifies until the byte below is changed.
    WriteBytes(PathIn(folder, "edited.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));
    ASSERT_EQ(RunAmconv({"MINTA01.AMB", "MINTA01.AM1", "edited.AMB"}, folder).exitStatus, 0);
    std::string edited = ReadBytes(PathIn(folder, "edited.AMB"));
    edited[StartOfLine(edited, 12) + 30] = '#';
    WriteBytes(PathIn(folder, "edited.AMB"), edited);
    // No nobackup_OLD.AMB lies beside this file, so --verify has nothing to compare it with and
    // counts it as failed, not as differing.
    WriteBytes(PathIn(folder, "nobackup.AMB"), "converted\r\n");
    // This snapshot is taken after the edits, so the comparison below proves that --verify itself
    // made or removed no file.
    const std::vector<NativeString> before = FolderContents(folder.Path());

    const ProgramResult result =
        RunAmconv({"--verify", "MINTA01.AMB", "MINTA01_OLD.AMB", "MINTA01.AM1", "edited.AMB", "nobackup.AMB"}, folder);

    // One difference and one failure give exit status 1. Matches and differences go to standard
    // output, while skips, failures and the summary go to standard error.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "MINTA01.AMB: matches its backup MINTA01_OLD.AMB" + NewLine +
                                         "MINTA01.AM1: matches its backup MINTA01_OLD.AM1" + NewLine +
                                         "edited.AMB: differs from the conversion of edited_OLD.AMB at byte " +
                                         std::to_string(StartOfLine(edited, 12) + 31) + " (line 12)" + NewLine);
    EXPECT_EQ(result.standardError, "amconv: MINTA01_OLD.AMB: skipped: a backup" + NewLine +
                                        "amconv: nobackup.AMB: no backup nobackup_OLD.AMB, so nothing to compare "
                                        "it with; `amconv --info nobackup.AMB` tells whether it looks converted." +
                                        NewLine + "amconv: 2 match, 1 skipped, 1 differs, 1 failed" + NewLine);
    EXPECT_EQ(FolderContents(folder.Path()), before) << "--verify made or removed a file";
    EXPECT_TRUE(ReadBytes(PathIn(folder, "edited.AMB")) == edited);
}

TEST(Amconv, RestorePutsEachBackupBackOnlyWhenItsFileVerifies)
{
    TempFolder folder;
    const std::string sampleAmb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string sampleAm1 = ReadBytes(SampleFile("MINTA01.AM1"));
    WriteBytes(PathIn(folder, "R.AMB"), sampleAmb);
    WriteBytes(PathIn(folder, "S.AM1"), sampleAm1);
    WriteBytes(PathIn(folder, "edited.AMB"), sampleAmb);
    // The conversions leave R_OLD.AMB, S_OLD.AM1 and edited_OLD.AMB, each holding its sample's
    // original bytes.
    ASSERT_EQ(RunAmconv({"R.AMB", "S.AM1", "edited.AMB"}, folder).exitStatus, 0);
    const std::string converted = ReadBytes(PathIn(folder, "edited.AMB"));
    // Appending keeps every converted byte, so the first difference is the first appended byte.
    // With N = converted.size(), that is offset N counted from 0, reported as byte N + 1.
    const std::string edited = converted + "one more line\r\n";
    WriteBytes(PathIn(folder, "edited.AMB"), edited);

    // Output follows argument order. S_OLD.AM1 is skipped as a backup, yet S.AM1 named after it is
    // still restored from that backup.
    const ProgramResult result = RunAmconv({"--restore", "R.AMB", "edited.AMB", "S_OLD.AM1", "S.AM1"}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Restored: R.AMB" + NewLine +
                                         "edited.AMB: not restored: it differs from the conversion of "
                                         "edited_OLD.AMB at byte " +
                                         std::to_string(converted.size() + 1) + NewLine + "Restored: S.AM1" + NewLine);
    EXPECT_EQ(result.standardError, "amconv: S_OLD.AM1: skipped: a backup" + NewLine +
                                        "amconv: 2 restored, 1 skipped, 1 not restored" + NewLine);
    // Each restored file holds its original bytes again and its backup is gone, while edited.AMB
    // and edited_OLD.AMB are left as they were.
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == sampleAmb);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "S.AM1")) == sampleAm1);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "edited.AMB")) == edited);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "edited_OLD.AMB")) == sampleAmb);
    EXPECT_FALSE(FileExists(PathIn(folder, "R_OLD.AMB")));
    EXPECT_FALSE(FileExists(PathIn(folder, "S_OLD.AM1")));
}

// A byte is counted from 1 in every line for people, as a Hungarian ordinal counts ("5001. bájt" is the
// 5001st), and from 0 in --json: a difference planted at a known offset, and an end mark, read as the same
// byte in both languages.
TEST(Amconv, BytePositionsAreCountedFromOneInBothLanguagesAndFromZeroInJson)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    // The reference conversion gives the bytes a matching file must have, so planting one change
    // into it makes a file that differs at exactly one known offset.
    const std::string converted = ReferenceConversion(sample, RecordLayout::EndPadded);
    // The offsets are the first byte, one in the middle and the last byte, so an off-by-one at
    // either end would show.
    for (const std::size_t offset : {std::size_t(0), std::size_t(5000), converted.size() - 1}) {
        SCOPED_TRACE(offset);
        TempFolder folder;
        std::string planted = converted;
        // The byte becomes '#', or '%' when it already is '#', so it always differs from the
        // conversion.
        planted[offset] = planted[offset] == '#' ? '%' : '#';
        WriteBytes(PathIn(folder, "R.AMB"), planted);
        // The untouched sample as R_OLD.AMB is the backup that --verify and --restore convert
        // again and compare with R.AMB.
        WriteBytes(PathIn(folder, "R_OLD.AMB"), sample);
        // For example, offset 5000 must read as "5001" in English and Hungarian text, while the
        // JSON output keeps 5000.
        const std::string byte = std::to_string(offset + 1);

        EXPECT_NE(RunAmconv({"--lang=en", "--verify", "R.AMB"}, folder).standardOutput.find("at byte " + byte + " ("),
                  std::string::npos);
        EXPECT_NE(RunAmconv({"--lang=hu", "--verify", "R.AMB"}, folder)
                      .standardOutput.find("első eltérés: " + byte + ". bájt"),
                  std::string::npos);
        EXPECT_NE(RunAmconv({"--lang=en", "--restore", "R.AMB"}, folder).standardOutput.find("at byte " + byte),
                  std::string::npos);
        EXPECT_NE(RunAmconv({"--lang=hu", "--restore", "R.AMB"}, folder)
                      .standardOutput.find("első eltérés: " + byte + ". bájt"),
                  std::string::npos);
        EXPECT_NE(RunAmconv({"--json", "--verify", "R.AMB"}, folder)
                      .standardOutput.find("\"first_difference\":" + std::to_string(offset) + ","),
                  std::string::npos);
    }

    TempFolder folder;
    // The 0x1A end mark sits right after the sample, at offset sample.size() counted from 0, so
    // text reports sample.size() + 1 and JSON reports sample.size().
    WriteBytes(PathIn(folder, "E.AMB"), sample + "\x1A" + "tail\r\n");
    const std::string endMark = std::to_string(sample.size() + 1);
    EXPECT_NE(RunAmconv({"--lang=en", "--info", "E.AMB"}, folder).standardOutput.find("end mark at byte " + endMark),
              std::string::npos);
    EXPECT_NE(RunAmconv({"--lang=hu", "--info", "E.AMB"}, folder).standardOutput.find("végjel: " + endMark + ". bájt"),
              std::string::npos);
    EXPECT_NE(RunAmconv({"--json", "--info", "E.AMB"}, folder)
                  .standardOutput.find("\"end_mark_at\":" + std::to_string(sample.size())),
              std::string::npos);
    // A plain conversion in Hungarian names the same end mark on standard error, counting the byte
    // from 1 as the --info lines do.
    const ProgramResult hungarian = RunAmconv({"--lang=hu", "E.AMB"}, folder);
    EXPECT_NE(hungarian.standardError.find("(0x1A, " + endMark + ". bájt)"), std::string::npos) << hungarian.standardError;
}

}  // namespace
