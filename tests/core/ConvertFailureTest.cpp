// Runs that fail: the code and message they end with, and what they leave on disk.
#include "run/ConvertReportFile.h"
#include "FailingRun.h"
#include "platform/FileLayer.h"
#include "base/InOutError.h"
#include "run/FailureMessages.h"
#include "ExpectedRecord.h"
#include "rules/RecordRules.h"
#include "RecordingSink.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const std::string SmallReport =
    "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\nAAAAAAAAABBBBBCCCCCCCCCDDDD\r\nsecond record\r\n";

using Contents = std::vector<NativeString>;

class ConvertFailure : public testing::Test {
protected:
    EInOutError FailingRun(const NativeString& report) { return ::FailingRun(report, sink); }

    TempFolder folder;
    RecordingSink sink;
};

TEST_F(ConvertFailure, MissingFileFailsWith2AndChangesNothing)
{
    WriteBytes(folder.File(NATIVE_TEXT("other.AMB")), SmallReport);
    const EInOutError error = FailingRun(folder.File(NATIVE_TEXT("typed.AMB")));
    EXPECT_EQ(error.Code(), 2);
    EXPECT_EQ(error.Message(), NATIVE_TEXT("The specified file was not found"));
    EXPECT_EQ(FolderContents(folder.Path()), Contents{NATIVE_TEXT("other.AMB")});
    EXPECT_TRUE(sink.maxima.empty());
}

TEST_F(ConvertFailure, ExistingBackupFailsWith183AndChangesNothing)
{
    const NativeString report = folder.File(NATIVE_TEXT("A.AMB"));
    const NativeString backup = folder.File(NATIVE_TEXT("A_OLD.AMB"));
    WriteBytes(report, SmallReport);
    WriteBytes(backup, "an older backup");
    const EInOutError error = FailingRun(report);
    EXPECT_EQ(error.Code(), 183);
    EXPECT_EQ(WithClosingPeriod(error.Message()), NATIVE_TEXT("I/O error 183."));
    EXPECT_EQ(ReadBytes(report), SmallReport);
    EXPECT_EQ(ReadBytes(backup), "an older backup");
}

TEST_F(ConvertFailure, ConvertingTheSameFileTwiceFailsWith183)
{
    const NativeString report = folder.File(NATIVE_TEXT("T.AM1"));
    WriteBytes(report, SmallReport);
    ConvertReportFile(report, sink);
    const std::string converted = ReadBytes(report);
    EXPECT_EQ(FailingRun(report).Code(), 183);
    EXPECT_EQ(ReadBytes(report), converted);
    EXPECT_EQ(ReadBytes(BackupFileName(report)), SmallReport);
    EXPECT_EQ(FolderContents(folder.Path()).size(), 2u);
}

// A path of exactly `length` characters inside the folder (ASCII, so characters are bytes and units).
NativeString PathOfLength(const TempFolder& folder, std::size_t length)
{
    const NativeString start = folder.File(NATIVE_TEXT("p"));
    return start + NativeString(length - start.size() - 4, NATIVE_TEXT('x')) + NATIVE_TEXT(".AMB");
}

#ifdef _WIN32
TEST_F(ConvertFailure, PathOver259CharactersFailsWith3BeforeAnythingIsRenamed)
{
    const NativeString tooLong = PathOfLength(folder, 260);
    ASSERT_EQ(tooLong.size(), 260u);
    WriteBytes(tooLong, SmallReport);
    const EInOutError error = FailingRun(tooLong);
    EXPECT_EQ(error.Code(), 3);
    EXPECT_EQ(error.Message(), NATIVE_TEXT("Invalid file name - ") + tooLong);
    EXPECT_EQ(FolderContents(folder.Path()).size(), 1u);
    EXPECT_EQ(ReadBytes(tooLong), SmallReport);

    const NativeString longest = PathOfLength(folder, 259);
    WriteBytes(longest, SmallReport);
    ConvertReportFile(longest, sink);
    EXPECT_EQ(ReadBytes(BackupFileName(longest)), SmallReport);
}
#else
TEST_F(ConvertFailure, PathsLongerThanWindowsTakesConvertOnLinux)
{
    // Windows' limit of 259 characters means nothing here; each part of the path stays within the system's
    // 255 bytes, and a path the system itself cannot take fails with 3 before anything is renamed.
    NativeString deep = folder.Path();
    for (int level = 0; level < 6; ++level) {
        deep += "/" + std::string(200, static_cast<char>('a' + level));
        ASSERT_TRUE(CreateFolder(deep));
    }
    for (const NativeString& report : {PathOfLength(folder, 260), deep + "/R.AMB"}) {
        SCOPED_TRACE(report.size());
        WriteBytes(report, SmallReport);
        ConvertReportFile(report, sink);
        EXPECT_EQ(ReadBytes(BackupFileName(report)), SmallReport);
    }
    const NativeString tooLongForTheSystem = folder.File(std::string(5000, 'x') + ".AMB");
    EXPECT_EQ(FailingRun(tooLongForTheSystem).Code(), 3);
    EXPECT_EQ(FolderContents(folder.Path()).size(), 3u);  // the first pair and the first folder
}
#endif

TEST_F(ConvertFailure, SecondRunOnTheFilesOfARunningOneFailsWith32)
{
    const NativeString report = folder.File(NATIVE_TEXT("R.AMB"));
    const NativeString backup = BackupFileName(report);
    WriteBytes(report, SmallReport);
    std::vector<int> secondRunCodes;
    sink.onEvents = [&] {
        if (!secondRunCodes.empty())
            return;
        RecordingSink innerSink;
        for (const NativeString& path : {backup, report}) {
            try {
                ConvertReportFile(path, innerSink);
                secondRunCodes.push_back(0);
            } catch (const EInOutError& error) {
                secondRunCodes.push_back(error.Code());
            }
        }
    };
    ConvertReportFile(report, sink);

    EXPECT_EQ(secondRunCodes, (std::vector<int>{32, 32}));
    EXPECT_EQ(sink.positions.size(), 10u);  // the first run went on to its end
    EXPECT_EQ(ReadBytes(backup), SmallReport);
    EXPECT_EQ(ReadBytes(report).substr(0, 32), "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\n");
    EXPECT_EQ(FolderContents(folder.Path()), (Contents{NATIVE_TEXT("R.AMB"), NATIVE_TEXT("R_OLD.AMB")}));
}

TEST_F(ConvertFailure, RunStoppedMidwayLeavesNoFileOpen)
{
    const NativeString report = folder.File(NATIVE_TEXT("M.AMB"));
    const NativeString backup = BackupFileName(report);
    WriteBytes(report, SmallReport);
    sink.onEvents = [this] {
        if (sink.positions.size() == 3)
            throw std::runtime_error("stopped by the test");
    };
    EXPECT_THROW(ConvertReportFile(report, sink), std::runtime_error);

    // Any failure is undone: the report is back under its name, the partial output gone. Renaming it
    // would be refused with 32 while a run still held it open.
    EXPECT_FALSE(FileExists(backup));
    InputFile(report).RenameNoReplace(folder.File(NATIVE_TEXT("moved")));
    EXPECT_EQ(ReadBytes(folder.File(NATIVE_TEXT("moved"))), SmallReport);
}

#ifndef _WIN32

// Runs `run` as the unprivileged user "nobody" when the tests run as root (root passes every permission
// check), directly otherwise. Returns the error code the run ended with, 0 for success.
int ErrorCodeAsUnprivilegedUser(const std::function<void()>& run)
{
    auto codeOf = [&run]() {
        try {
            run();
            return 0;
        } catch (const EInOutError& error) {
            return error.Code();
        }
    };
    if (geteuid() != 0)
        return codeOf();
    const pid_t child = fork();
    if (child == 0) {
        const int nobody = 65534;
        if (setresgid(nobody, nobody, nobody) != 0 || setresuid(nobody, nobody, nobody) != 0)
            _exit(254);
        _exit(codeOf() & 0xFF);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(ConvertFailure, RenameWithoutRightsFailsWith5AndChangesNothing)
{
    const NativeString report = folder.File("N.AMB");
    WriteBytes(report, SmallReport);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(report.c_str(), 65534, 65534), 0);  // nobody's own report, in a folder not theirs
    }
    ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);  // others may look, nobody may rename
    const int code = ErrorCodeAsUnprivilegedUser([&] {
        RecordingSink childSink;
        ConvertReportFile(report, childSink);
    });
    chmod(folder.Path().c_str(), 0755);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(FolderContents(folder.Path()), Contents{"N.AMB"});
    EXPECT_EQ(ReadBytes(report), SmallReport);
}

// A small tmpfs mounted for one test and unmounted again whatever happens.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& path, const std::string& size) : path_(path)
    {
        mkdir(path_.c_str(), 0755);
        if (mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
            refusal_ = std::strerror(errno);
    }
    ~SmallFileSystem()
    {
        if (refusal_.empty())
            umount2(path_.c_str(), MNT_DETACH);
    }
    const std::string& Refusal() const { return refusal_; }

private:
    std::string path_;
    std::string refusal_;
};

TEST_F(ConvertFailure, FullDiskFailsWith112AndPutsTheReportBack)
{
    // The report and its larger converted text do not both fit. With less than one 256 KiB output block
    // the disk fills when the output is closed; with more, while lines are still being copied.
    const struct {
        const char* where;
        const char* size;
        std::size_t reportBytes;
    } cases[] = {
        {"closing the output", "256k", 160 * 1024},
        {"copying lines", "1m", 600 * 1024},
    };
    const std::string header = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\n";
    const std::string record(254, 'd');
    for (const auto& c : cases) {
        SmallFileSystem disk(folder.File(std::string("disk-") + c.size), c.size);
        if (!disk.Refusal().empty())
            GTEST_SKIP() << "mounting a tmpfs was refused: " << disk.Refusal();
        std::string input = header;
        std::size_t lines = 8;
        while (input.size() < c.reportBytes) {
            ++lines;
            input += record + "\r\n";
        }
        const std::string report = folder.File(std::string("disk-") + c.size + "/FULL.AM1");
        WriteBytes(report, input);
        sink.positions.clear();

        const EInOutError error = FailingRun(report);
        EXPECT_EQ(error.Code(), 112) << c.where;
        EXPECT_EQ(WithClosingPeriod(error.Message()), "I/O error 112.") << c.where;
        // The partial output is removed and the report is back under its name, as before the run.
        EXPECT_EQ(error.OriginalBackAs(), report) << c.where;
        EXPECT_TRUE(error.OriginalKeptAs().empty()) << c.where;
        EXPECT_EQ(ReadBytes(report), input) << c.where;
        EXPECT_FALSE(FileExists(BackupFileName(report))) << c.where;
        if (c.reportBytes > 256 * 1024) {
            EXPECT_LT(sink.positions.size(), lines) << "the run went on after the failure";
        }
    }
}

#endif

}  // namespace
