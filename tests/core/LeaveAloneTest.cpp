// A run asked to leave a report alone for a reason decides it on the file it holds open and returns the
// reason it found; nothing on disk changes then. What a stopped run or an earlier backup left fails instead.
#include "run/ConvertReportFile.h"
#include "run/LeaveAlone.h"
#include "run/StoppedRuns.h"
#include "RecordingSink.h"
#include "ReportFixtures.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const std::string NoFile = "(none)";

struct LeaveAloneCase {
    const char* name;
    std::string report;  // the bytes of R.AMB
    std::string backup;  // the bytes of R_OLD.AMB, or NoFile
    std::optional<SkipReason> reason;
};

void WriteUnlessNone(const NativeString& path, const std::string& bytes)
{
    if (bytes != NoFile)
        WriteBytes(path, bytes);
}

}  // namespace

TEST(LeaveAlone, TheRunReturnsTheReasonItFoundAndChangesNothing)
{
    const ReportFixture fixture = MakeReport(5, RecordLayout::EndPadded);
    const LeaveAloneCase cases[] = {
        {"a pair whose report is its backup's conversion", fixture.converted, fixture.original,
         SkipReason::ConvertedAlready},
        {"a converted report without a backup", fixture.converted, NoFile, SkipReason::LooksConverted},
        {"a report to convert", fixture.original, NoFile, std::nullopt},
    };
    for (const LeaveAloneCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const NativeString report = folder.File(NATIVE_TEXT("R.AMB"));
        const NativeString backup = folder.File(NATIVE_TEXT("R_OLD.AMB"));
        WriteBytes(report, c.report);
        WriteUnlessNone(backup, c.backup);
        RecordingSink sink;
        RunBlocks blocks;
        ConvertOptions options;
        options.leaveAloneForReasons = true;
        const ConversionResult result = ConvertReportFile(report, sink, blocks, options);
        EXPECT_EQ(result.leftAloneFor, c.reason);
        if (c.reason) {
            EXPECT_EQ(ReadBytes(report), c.report);
            EXPECT_EQ(FileExists(backup) ? ReadBytes(backup) : NoFile, c.backup);
        } else {
            EXPECT_EQ(ReadBytes(report), fixture.converted);
            EXPECT_EQ(ReadBytes(backup), c.report);
        }
    }
}

// Forced, a converted report is converted again: the reason is looked for only when asked.
TEST(LeaveAlone, WithoutBeingAskedTheRunConvertsAConvertedReportAgain)
{
    const ReportFixture fixture = MakeReport(5, RecordLayout::EndPadded);
    TempFolder folder;
    const NativeString report = folder.File(NATIVE_TEXT("R.AMB"));
    WriteBytes(report, fixture.converted);
    RecordingSink sink;
    RunBlocks blocks;
    const ConversionResult result = ConvertReportFile(report, sink, blocks, ConvertOptions());
    EXPECT_FALSE(result.leftAloneFor);
    EXPECT_EQ(ReadBytes(folder.File(NATIVE_TEXT("R_OLD.AMB"))), fixture.converted);
}

// What the run finds beside the report and cannot pass over is thrown as what it is, for the caller to word.
TEST(LeaveAlone, AStoppedRunAndAnEarlierBackupFailAsWhatTheyAre)
{
    const ReportFixture fixture = MakeReport(5, RecordLayout::EndPadded);
    const ReportFixture other = MakeReport(7, RecordLayout::EndPadded, true);
    RecordingSink sink;
    RunBlocks blocks;
    ConvertOptions options;
    options.leaveAloneForReasons = true;
    {
        SCOPED_TRACE("an exact beginning of the backup's conversion");
        TempFolder folder;
        const NativeString report = folder.File(NATIVE_TEXT("R.AMB"));
        const std::string beginning = fixture.converted.substr(0, fixture.converted.size() / 2);
        WriteBytes(report, beginning);
        WriteBytes(folder.File(NATIVE_TEXT("R_OLD.AMB")), fixture.original);
        try {
            ConvertReportFile(report, sink, blocks, options);
            ADD_FAILURE() << "converted";
        } catch (const StoppedRunError& error) {
            EXPECT_EQ(error.State().kind, StoppedRun::Kind::Incomplete);
            EXPECT_EQ(error.State().endsAt, beginning.size());
        }
        EXPECT_EQ(ReadBytes(report), beginning);
    }
    {
        SCOPED_TRACE("a new export beside last month's backup");
        TempFolder folder;
        const NativeString report = folder.File(NATIVE_TEXT("R.AMB"));
        WriteBytes(report, fixture.original);
        WriteBytes(folder.File(NATIVE_TEXT("R_OLD.AMB")), other.original);
        EXPECT_THROW(ConvertReportFile(report, sink, blocks, options), EarlierBackupError);
        EXPECT_EQ(ReadBytes(report), fixture.original);
    }
}
