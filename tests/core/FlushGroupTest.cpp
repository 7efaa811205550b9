// A batch's conversions wait in a FlushGroup until one flush makes them stable together: each is done only
// once that flush and its last look have passed, one that fails is undone alone, and a group given up
// before its flush undoes every conversion still waiting.
#include "run/ConvertReportFile.h"
#include "run/FlushGroup.h"
#include "RecordingSink.h"
#include "ReferenceConversion.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

const std::string Report =
    "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\nAAAAAAAAABBBBBCCCCCCCCCDDDD\r\nsecond record\r\n";

class FlushGroupTest : public testing::Test {
protected:
    NativeString ReportNamed(const char* name)
    {
        const NativeString path = folder.File(NativeString(name, name + std::char_traits<char>::length(name)));
        WriteBytes(path, Report);
        return path;
    }

    // Converts the report in place, its files handed to `group` still open.
    void ConvertInto(FlushGroup& group, const NativeString& path)
    {
        ConvertOptions options;
        options.flushLater = &group;
        ConvertReportFile(path, sink, blocks, options);
    }

    TempFolder folder;
    RecordingSink sink;
    RunBlocks blocks;
};

TEST_F(FlushGroupTest, IsFullAtItsSizeAndEmptyAgainAfterItsFlush)
{
    FlushGroup group(2);
    const NativeString first = ReportNamed("A.AMB");
    const NativeString second = ReportNamed("B.AMB");

    ConvertInto(group, first);
    EXPECT_FALSE(group.Full());
    ConvertInto(group, second);
    EXPECT_TRUE(group.Full());
    EXPECT_EQ(group.Size(), 2u);

    const std::vector<std::optional<EInOutError>> outcomes = group.TakeOutcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_FALSE(outcomes[0]);
    EXPECT_FALSE(outcomes[1]);
    EXPECT_EQ(group.Size(), 0u);
    EXPECT_FALSE(group.Full());
    EXPECT_EQ(group.Added(), 2u);
    EXPECT_TRUE(group.TakeOutcomes().empty()) << "an outcome was given twice";
    const std::string converted = ReferenceConversion(Report, RecordLayout::EndPadded);
    EXPECT_TRUE(ReadBytes(first) == converted);
    EXPECT_TRUE(ReadBytes(second) == converted);
}

TEST_F(FlushGroupTest, GivenUpBeforeItsFlushUndoesEveryConversionWaiting)
{
    const NativeString first = ReportNamed("A.AMB");
    const NativeString second = ReportNamed("B.AM1");
    {
        FlushGroup group;
        ConvertInto(group, first);
        ConvertInto(group, second);
        ASSERT_EQ(FolderContents(folder.Path()).size(), 4u) << "the conversions did not wait with both files";
    }
    EXPECT_EQ(FolderContents(folder.Path()),
              (std::vector<NativeString>{NATIVE_TEXT("A.AMB"), NATIVE_TEXT("B.AM1")}));
    EXPECT_TRUE(ReadBytes(first) == Report);
    EXPECT_TRUE(ReadBytes(second) == Report);
}

#ifndef _WIN32
// Windows keeps the name of a file that is held open until it is closed, so the removal is played on POSIX.
TEST_F(FlushGroupTest, AConversionWhoseFileWentWhileItWaitedIsUndoneAloneAndInItsPlace)
{
    FlushGroup group;
    const NativeString first = ReportNamed("A.AMB");
    const NativeString second = ReportNamed("B.AMB");
    const NativeString third = ReportNamed("C.AMB");
    ConvertInto(group, first);
    ConvertInto(group, second);
    ConvertInto(group, third);
    // Another program removes the second converted file while the group waits.
    ASSERT_EQ(unlink(second.c_str()), 0);

    const std::vector<std::optional<EInOutError>> outcomes = group.TakeOutcomes();

    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_FALSE(outcomes[0]);
    ASSERT_TRUE(outcomes[1]) << "a conversion whose file was gone was reported done";
    EXPECT_EQ(outcomes[1]->Code(), 32);
    EXPECT_EQ(outcomes[1]->OriginalBackAs(), second);
    EXPECT_FALSE(outcomes[2]);
    EXPECT_TRUE(ReadBytes(second) == Report) << "the original is not back under its name";
    EXPECT_EQ(FolderContents(folder.Path()),
              (std::vector<NativeString>{"A.AMB", "A_OLD.AMB", "B.AMB", "C.AMB", "C_OLD.AMB"}));
}

// However many conversions a batch may let wait, their open files stay well below the process's limit.
TEST_F(FlushGroupTest, NeverHoldsSoManyThatTheOpenFilesComeNearTheLimit)
{
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 48;  // the rest of a batch keeps 32; each waiting conversion may hold 4
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    bool fullAtFour = false;
    bool fullBefore = false;
    {
        FlushGroup group(256);
        for (const char* name : {"A.AMB", "B.AMB", "C.AMB", "D.AMB"}) {
            fullBefore = fullBefore || group.Full();
            ConvertInto(group, ReportNamed(name));
        }
        fullAtFour = group.Full();
        group.TakeOutcomes();
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_FALSE(fullBefore);
    EXPECT_TRUE(fullAtFour) << "a group of 256 under a limit of 48 open files waited for more than 4";
}
#endif

}  // namespace
