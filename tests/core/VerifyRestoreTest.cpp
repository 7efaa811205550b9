// Checking a converted file against its backup, and putting the backup back: on real files in a
// temporary folder, after a real conversion.
#include "ConvertInMemory.h"
#include "run/ConvertReportFile.h"
#include "base/ErrorCodes.h"
#include "base/InOutError.h"
#include "ReplacedSystemCalls.h"
#include "rules/RecordRules.h"
#include "RecordingSink.h"
#include "ReferenceConversion.h"
#include "ReportFixtures.h"
#include "TestFiles.h"
#include "run/RestoreReportFile.h"
#include "run/VerifyReportFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

const std::string CrLf = "\r\n";
const std::string EightHeaderLines = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\n";

// The code of the file error `work` throws, or 0 when it throws none.
template <typename Work>
int FailureCode(Work&& work)
{
    try {
        work();
    } catch (const EInOutError& error) {
        return error.Code();
    }
    return 0;
}

// In blocks small enough that a difference falls at every place against every block edge of the reader,
// the writer and the comparison.
TEST(ConversionComparison, EveryChangedByteIsFoundAtItsByteAndLineWhateverTheBlockSizes)
{
    const std::string input =
        "h1\nh2\r\n\r\n\x1Ah\r\rh\nh\nh\nh\n"
        "AAAAAAAAABBBBBCCCCCCCCCDDDD\r\nx\rx\r\n\x1A"
        "after";
    const std::string converted = ReferenceConversion(input, RecordLayout::EndPadded);
    for (std::size_t blockSize : {1u, 2u, 5u, 64u}) {
        for (std::size_t compareBlock : {1u, 3u, 64u}) {
            SCOPED_TRACE("blocks of " + std::to_string(blockSize) + ", compared in " + std::to_string(compareBlock));
            EXPECT_TRUE(CompareInMemory(input, converted, RecordLayout::EndPadded, blockSize, blockSize, blockSize,
                                        compareBlock)
                            .matches);
            for (std::size_t at = 0; at <= converted.size(); ++at) {
                const std::string changed =
                    at < converted.size() ? std::string(converted).replace(at, 1, "#") : converted + "#";
                const ComparisonResult check = CompareInMemory(input, changed, RecordLayout::EndPadded, blockSize,
                                                               blockSize, blockSize, compareBlock);
                ASSERT_FALSE(check.matches) << "at " << at;
                ASSERT_EQ(check.firstDifference, at);
                ASSERT_EQ(check.line, 1u + std::count(converted.begin(), converted.begin() + at, '\n')) << "at " << at;
            }
        }
    }
}

class VerifyRestore : public testing::Test {
protected:
    // Writes `bytes` as `name` and converts it in place; returns the report's path.
    NativeString Converted(const NativeString& name, const std::string& bytes)
    {
        const NativeString report = folder.File(name);
        WriteBytes(report, bytes);
        ConvertReportFile(report, sink);
        return report;
    }

    ComparisonResult Verify(const NativeString& report) { return VerifyReportFile(report, sink, blocks); }

    TempFolder folder;
    RecordingSink sink;
    RunBlocks blocks;
};

TEST_F(VerifyRestore, AFreshConversionMatchesItsBackup)
{
    const std::string longRecord(600 * 1024, 'L');  // across the blocks the run reads and compares in
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"CR LF records", MakeReport(30, RecordLayout::EndPadded, true).original},
        {"LF line breaks", "h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nAAAAAAAAABBBBBCCCCCCCCCDDDD\nshort\n"},
        {"lone CRs", EightHeaderLines + "AAAA\rAAAAABBBBB\r\rCCCCCCCCCDDDD\r\nlast\r"},
        {"an end mark, with bytes after it", EightHeaderLines + "record one\r\n\x1A"
                                                                "after the mark\r\n"},
        {"an end mark inside the text", EightHeaderLines + "one\x1Atwo\r\n"},
        {"no line break at the end", EightHeaderLines + "record"},
        {"a record longer than a block", EightHeaderLines + longRecord + CrLf + "next" + CrLf},
        {"an empty file", ""},
    };
    for (const auto& input : cases) {
        for (const NativeString name : {NATIVE_TEXT("R.AMB"), NATIVE_TEXT("S.AM1")}) {
            SCOPED_TRACE(std::string(input.what) + " in " + ToUtf8(name));
            TempFolder own;
            const NativeString report = own.File(name);
            WriteBytes(report, input.bytes);
            ConvertReportFile(report, sink);

            const ComparisonResult check = Verify(report);

            EXPECT_TRUE(check.matches) << "at byte " << check.firstDifference;
        }
    }
}

// What a run stopped where it cannot undo itself leaves: a beginning of the conversion, and on some file
// systems after a power cut zero bytes where the rest was never written. Anything else is no such beginning.
TEST_F(VerifyRestore, AnExactBeginningOfTheConversionIsAnIncompleteConversion)
{
    const std::string original = MakeReport(40, RecordLayout::EndPadded).original;
    const std::string converted = ReferenceConversion(original, RecordLayout::EndPadded);
    const std::size_t half = converted.size() / 2;
    const struct {
        const char* what;
        std::string report;
        BackupState state;
        std::uint64_t firstDifference;
    } cases[] = {
        {"the whole conversion", converted, BackupState::Matches, converted.size()},
        {"its first half", converted.substr(0, half), BackupState::Incomplete, half},
        {"nothing", "", BackupState::Incomplete, 0},
        {"its first half, then zeros", converted.substr(0, half) + std::string(5000, '\0'), BackupState::Incomplete,
         half},
        {"its first half, then zeros past its end", converted.substr(0, half) + std::string(converted.size(), '\0'),
         BackupState::Incomplete, half},
        {"its first half, zeros, then a byte", converted.substr(0, half) + std::string(100, '\0') + "x",
         BackupState::Differs, half},
        {"a changed byte in it", std::string(converted).replace(half, 1, "#"), BackupState::Differs, half},
        {"the whole conversion, then zeros", converted + std::string(10, '\0'), BackupState::Differs, converted.size()},
        {"the whole conversion, then a line", converted + "more\r\n", BackupState::Differs, converted.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const NativeString report = folder.File(NATIVE_TEXT("I.AMB"));
        WriteBytes(BackupFileName(report), original);
        WriteBytes(report, c.report);

        const BackupComparison comparison = CompareWithBackup(report, sink, blocks);

        EXPECT_EQ(comparison.state, c.state);
        EXPECT_EQ(comparison.result.firstDifference, c.firstDifference);
        EXPECT_EQ(comparison.result.conversionSize, converted.size());
        // --restore takes back only what loses nothing: a conversion, whole or begun.
        const ComparisonResult restored = RestoreReportFile(report, sink, blocks);
        if (c.state == BackupState::Differs) {
            EXPECT_FALSE(restored.matches || restored.incomplete);
            EXPECT_TRUE(ReadBytes(report) == c.report);
        } else {
            EXPECT_TRUE(ReadBytes(report) == original);
            EXPECT_FALSE(FileExists(BackupFileName(report)));
        }
    }
}

TEST_F(VerifyRestore, ABackupWithoutItsReportIsRenamedBack)
{
    const NativeString report = folder.File(NATIVE_TEXT("L.AMB"));
    const std::string original = EightHeaderLines + "AAAAAAAAABBBBBCCCCCCCCCDDDD\r\n";
    WriteBytes(BackupFileName(report), original);
    EXPECT_EQ(CompareWithBackup(report, sink, blocks).state, BackupState::ReportMissing);

    EXPECT_TRUE(RestoreReportFile(report, sink, blocks).matches);

    EXPECT_EQ(ReadBytes(report), original);
    EXPECT_FALSE(FileExists(BackupFileName(report)));
    EXPECT_EQ(CompareWithBackup(report, sink, blocks).state, BackupState::NoBackup);
}

TEST_F(VerifyRestore, TheLayoutIsTheOneTheNameSelects)
{
    // Converted in the other layout (as if by hand, or under another name): records differ at column 195.
    const ReportFixture endPadded = MakeReport(3, RecordLayout::EndPadded);
    const NativeString report = folder.File(NATIVE_TEXT("T.AM1"));
    WriteBytes(BackupFileName(report), endPadded.original);
    WriteBytes(report, endPadded.converted);

    const ComparisonResult check = Verify(report);

    EXPECT_FALSE(check.matches);
    const std::size_t firstRecord = endPadded.converted.find("R0000");
    EXPECT_EQ(check.firstDifference, firstRecord + 194 + 3);  // where column 195 landed after the three blanks
    EXPECT_EQ(check.line, 9u);
}

// Where line `number` (1-based) of a CR LF text starts.
std::size_t StartOfLine(const std::string& text, int number)
{
    std::size_t start = 0;
    for (int line = 1; line < number; ++line)
        start = text.find("\r\n", start) + 2;
    return start;
}

TEST_F(VerifyRestore, AChangedAddedOrRemovedByteIsFoundAtItsByteAndLine)
{
    const ReportFixture report = MakeReport(20, RecordLayout::EndPadded);
    const std::string& converted = report.converted;
    const std::size_t inLine12 = StartOfLine(converted, 12) + 8;  // the record's ninth character, before a blank
    ASSERT_NE(converted[inLine12], converted[inLine12 + 1]);
    const std::size_t lastLine = 28;
    const struct {
        const char* what;
        std::string bytes;
        std::uint64_t byte;
        std::uint64_t line;
    } cases[] = {
        {"a changed byte", std::string(converted).replace(inLine12, 1, "#"), inLine12, 12},
        {"an added byte", std::string(converted).insert(inLine12, "#"), inLine12, 12},
        {"a removed byte", std::string(converted).erase(inLine12, 1), inLine12, 12},
        {"a changed first byte", "#" + converted.substr(1), 0, 1},
        {"a removed last LF", converted.substr(0, converted.size() - 1), converted.size() - 1, lastLine},
        {"a byte after the end", converted + "#", converted.size(), lastLine + 1},
        {"an empty file", "", 0, 1},
    };
    for (const auto& change : cases) {
        SCOPED_TRACE(change.what);
        TempFolder own;
        const NativeString path = own.File(NATIVE_TEXT("E.AMB"));
        WriteBytes(BackupFileName(path), report.original);
        WriteBytes(path, change.bytes);

        const ComparisonResult check = Verify(path);

        EXPECT_FALSE(check.matches);
        EXPECT_EQ(check.firstDifference, change.byte);
        EXPECT_EQ(check.line, change.line);
    }
}

TEST_F(VerifyRestore, VerifyWithoutABackupFailsAndChangesNothing)
{
    const NativeString report = folder.File(NATIVE_TEXT("N.AMB"));
    WriteBytes(report, "converted\r\n");

    EXPECT_EQ(FailureCode([&] { Verify(report); }), 2);
    EXPECT_EQ(FailureCode([&] { RestoreReportFile(report, sink, blocks); }), 2);
    EXPECT_EQ(FolderContents(folder.Path()), std::vector<NativeString>{NATIVE_TEXT("N.AMB")});
    EXPECT_EQ(ReadBytes(report), "converted\r\n");
}

#ifndef _WIN32
struct stat StatusOf(const NativeString& path)
{
    struct stat status = {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0);
    return status;
}
#endif

TEST_F(VerifyRestore, RestorePutsTheOriginalBackAndRemovesTheConvertedFile)
{
    const std::string original = MakeReport(40, RecordLayout::Column195, true).original;
    const NativeString report = folder.File(NATIVE_TEXT("R.AM1"));
    WriteBytes(report, original);
#ifndef _WIN32
    ASSERT_EQ(chmod(report.c_str(), 0640), 0);
#endif
    ConvertReportFile(report, sink);
#ifndef _WIN32
    // An access time older than the modification time: reading would set it, unless the restore keeps it.
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 5}};
    ASSERT_EQ(utimensat(AT_FDCWD, BackupFileName(report).c_str(), times, 0), 0);
    const struct stat before = StatusOf(BackupFileName(report));
#endif

    const ComparisonResult check = RestoreReportFile(report, sink, blocks);

    EXPECT_TRUE(check.matches);
#ifndef _WIN32
    // The very file that was the backup: same inode, permission bits, owner and times (looked at before
    // this test reads it).
    const struct stat after = StatusOf(report);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, S_IFREG | 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
#endif
    EXPECT_EQ(ReadBytes(report), original);
    EXPECT_EQ(FolderContents(folder.Path()), std::vector<NativeString>{NATIVE_TEXT("R.AM1")});
}

// A disk that fails the flush once the names are back: the run never says the restore passed, and its
// error says truly that the original is under the report's name.
TEST_F(VerifyRestore, ARestoreWhoseFlushFailsSaysTheOriginalIsUnderTheReportsName)
{
    const std::string original = MakeReport(40, RecordLayout::Column195, true).original;
    const NativeString report = Converted(NATIVE_TEXT("R.AM1"), original);
    {
        ReplacedSystemCalls calls;
#ifdef _WIN32
        calls->FlushFileBuffers = [](HANDLE) -> BOOL {
            SetLastError(ERROR_IO_DEVICE);
            return FALSE;
        };
#else
        calls->fsync = [](int) {
            errno = EIO;
            return -1;
        };
#endif

        try {
            RestoreReportFile(report, sink, blocks);
            ADD_FAILURE() << "the restore reported success without its flush";
        } catch (const EInOutError& failure) {
            EXPECT_EQ(failure.Code(), IoDeviceCode);
            EXPECT_EQ(failure.OriginalKeptAs(), report);
        }
    }
    EXPECT_EQ(ReadBytes(report), original);
    EXPECT_EQ(FolderContents(folder.Path()), std::vector<NativeString>{NATIVE_TEXT("R.AM1")});
}

TEST_F(VerifyRestore, AnEditedConvertedFileIsNotRestoredAndBothFilesStay)
{
    const ReportFixture fixture = MakeReport(10, RecordLayout::EndPadded);
    const NativeString report = Converted(NATIVE_TEXT("E.AMB"), fixture.original);
    std::string edited = ReadBytes(report);
    edited.insert(StartOfLine(edited, 10), "added line\r\n");
    WriteBytes(report, edited);

    const ComparisonResult check = RestoreReportFile(report, sink, blocks);

    EXPECT_FALSE(check.matches);
    EXPECT_EQ(check.firstDifference, StartOfLine(edited, 10));
    EXPECT_EQ(ReadBytes(report), edited);
    EXPECT_EQ(ReadBytes(BackupFileName(report)), fixture.original);
}

// Another program that has the file open for writing, for as long as the object lives.
class WriterHoldingOpen {
public:
    explicit WriterHoldingOpen(const NativeString& path)
    {
#ifdef _WIN32
        handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
#else
        descriptor_ = open(path.c_str(), O_WRONLY);
        EXPECT_GE(descriptor_, 0);
#endif
    }
    ~WriterHoldingOpen()
    {
#ifdef _WIN32
        CloseHandle(handle_);
#else
        close(descriptor_);
#endif
    }

private:
#ifdef _WIN32
    HANDLE handle_;
#else
    int descriptor_;
#endif
};

TEST_F(VerifyRestore, AFileAnotherProgramHasOpenForWritingIsNotRestored)
{
    const std::string original = MakeReport(5, RecordLayout::EndPadded).original;
    const NativeString report = Converted(NATIVE_TEXT("W.AMB"), original);
    const std::string converted = ReadBytes(report);
    for (const NativeString& held : {report, BackupFileName(report)}) {
        SCOPED_TRACE(ToUtf8(held));
        WriterHoldingOpen writer(held);

        EXPECT_EQ(FailureCode([&] { RestoreReportFile(report, sink, blocks); }), 32);
        EXPECT_EQ(ReadBytes(report), converted);
        EXPECT_EQ(ReadBytes(BackupFileName(report)), original);
    }
}

#ifdef _WIN32

// On Windows the restore holds both files open so that no other program can move or replace them until it
// is done: the stand-in's attempt during the comparison fails, and the restore completes.
TEST_F(VerifyRestore, NoOtherProgramCanReplaceTheBackupWhileItIsHeld)
{
    const std::string original = MakeReport(5, RecordLayout::EndPadded).original;
    const NativeString report = Converted(NATIVE_TEXT("H.AMB"), original);
    const NativeString intruder = folder.File(NATIVE_TEXT("intruder"));
    WriteBytes(intruder, "another program's file\r\n");
    const NativeString aside = folder.File(NATIVE_TEXT("aside"));
    bool moved = false;
    bool replaced = false;
    sink.onEvents = [&] {
        moved = moved || MoveFileW(BackupFileName(report).c_str(), aside.c_str());
        replaced = replaced || MoveFileExW(intruder.c_str(), BackupFileName(report).c_str(), MOVEFILE_REPLACE_EXISTING);
    };

    EXPECT_TRUE(RestoreReportFile(report, sink, blocks).matches);

    EXPECT_FALSE(moved);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(ReadBytes(report), original);
    EXPECT_EQ(FolderContents(folder.Path()), (std::vector<NativeString>{L"H.AMB", L"intruder"}));
}

// Windows opens "D.AMB." as D.AMB; both checks refuse the name rather than act on files of other names.
TEST_F(VerifyRestore, ANameWindowsWouldChangeIsRefused)
{
    const std::string original = MakeReport(5, RecordLayout::EndPadded).original;
    const NativeString report = Converted(L"D.AMB", original);
    const std::string converted = ReadBytes(report);

    EXPECT_EQ(FailureCode([&] { Verify(report + L"."); }), ERROR_INVALID_NAME);
    EXPECT_EQ(FailureCode([&] { RestoreReportFile(report + L" ", sink, blocks); }), ERROR_INVALID_NAME);
    EXPECT_EQ(ReadBytes(report), converted);
    EXPECT_EQ(ReadBytes(BackupFileName(report)), original);
}

#else

TEST_F(VerifyRestore, ABackupReplacedAfterItWasComparedIsNotRestored)
{
    const std::string original = MakeReport(5, RecordLayout::EndPadded).original;
    const NativeString report = Converted(NATIVE_TEXT("H.AMB"), original);
    const std::string converted = ReadBytes(report);
    const NativeString intruder = folder.File(NATIVE_TEXT("intruder"));
    WriteBytes(intruder, "another program's file\r\n");
    const NativeString aside = folder.File(NATIVE_TEXT("original moved aside"));
    // During the comparison, which reads the original through the file it opened: the name then holds another
    // file.
    sink.onEvents = [&] {
        if (FileExists(intruder)) {
            ASSERT_EQ(rename(BackupFileName(report).c_str(), aside.c_str()), 0);
            ASSERT_EQ(rename(intruder.c_str(), BackupFileName(report).c_str()), 0);
        }
    };

    EXPECT_EQ(FailureCode([&] { RestoreReportFile(report, sink, blocks); }), 32);

    EXPECT_EQ(ReadBytes(report), converted);
    EXPECT_EQ(ReadBytes(BackupFileName(report)), "another program's file\r\n");
    EXPECT_EQ(ReadBytes(aside), original);
}

TEST_F(VerifyRestore, ALinkAtEitherNameIsRefused)
{
    const std::string original = MakeReport(5, RecordLayout::EndPadded).original;
    for (const bool linkAtReport : {true, false}) {
        SCOPED_TRACE(linkAtReport ? "the report is a link" : "the backup is a link");
        TempFolder own;
        const NativeString report = own.File(NATIVE_TEXT("L.AMB"));
        WriteBytes(report, original);
        ConvertReportFile(report, sink);
        const NativeString linked = linkAtReport ? report : BackupFileName(report);
        const NativeString target = own.File(NATIVE_TEXT("target"));
        ASSERT_EQ(rename(linked.c_str(), target.c_str()), 0);
        ASSERT_EQ(symlink(target.c_str(), linked.c_str()), 0);

        EXPECT_EQ(FailureCode([&] { RestoreReportFile(report, sink, blocks); }), 5);
        EXPECT_EQ(FolderContents(own.Path()), (std::vector<NativeString>{"L.AMB", "L_OLD.AMB", "target"}));
        EXPECT_TRUE(S_ISLNK(StatusOf(linked).st_mode));
    }
}

// A backup without its report that is a link is refused as a link: what it points to is no backup this
// run may move under the report's name. So is a link at either name when --verify compares the two.
TEST_F(VerifyRestore, ALinkIsRefusedAsALinkByVerifyAndByTheRestoreOfALoneBackup)
{
    const std::string original = MakeReport(5, RecordLayout::EndPadded).original;
    const struct {
        const char* what;
        bool linkAtReport;
        bool reportMissing;
        bool restore;
    } cases[] = {
        {"restore: a lone backup that is a link", false, true, true},
        {"verify: the backup is a link", false, false, false},
        {"verify: the report is a link", true, false, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        TempFolder own;
        const NativeString report = own.File(NATIVE_TEXT("L.AMB"));
        WriteBytes(report, original);
        ConvertReportFile(report, sink);
        const NativeString linked = each.linkAtReport ? report : BackupFileName(report);
        const NativeString target = own.File(NATIVE_TEXT("target"));
        ASSERT_EQ(rename(linked.c_str(), target.c_str()), 0);
        ASSERT_EQ(symlink(target.c_str(), linked.c_str()), 0);
        if (each.reportMissing)
            ASSERT_EQ(unlink(report.c_str()), 0);
        const std::vector<NativeString> before = FolderContents(own.Path());

        EXPECT_EQ(FailureCode([&] {
                      if (each.restore)
                          RestoreReportFile(report, sink, blocks);
                      else
                          Verify(report);
                  }),
                  681);
        EXPECT_EQ(FolderContents(own.Path()), before);
        EXPECT_TRUE(S_ISLNK(StatusOf(linked).st_mode));
    }
}

TEST_F(VerifyRestore, AFifoOrDeviceAtEitherNameIsRefusedWithoutBeingOpened)
{
    // Opening a FIFO releases a writer that waits for a reader, and opening a device may act on it: the
    // system tells every open to a watcher of the name, so a refusal after an open shows.
    const std::string original = MakeReport(5, RecordLayout::EndPadded).original;
    const struct {
        const char* what;
        bool atReport;
        mode_t type;
    } cases[] = {
        {"a FIFO as the report", true, S_IFIFO},
        {"a FIFO as the backup", false, S_IFIFO},
        {"a device as the report", true, S_IFCHR},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        TempFolder own;
        const NativeString report = own.File(NATIVE_TEXT("F.AMB"));
        WriteBytes(report, original);
        ConvertReportFile(report, sink);
        const NativeString odd = each.atReport ? report : BackupFileName(report);
        ASSERT_EQ(unlink(odd.c_str()), 0);
        if (mknod(odd.c_str(), each.type | 0666, each.type == S_IFCHR ? makedev(1, 3) : 0) != 0)  // 1,3: null
            GTEST_SKIP() << "cannot make " << each.what << ": " << std::strerror(errno);
        const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watcher, 0);
        ASSERT_GE(inotify_add_watch(watcher, odd.c_str(), IN_OPEN), 0);

        EXPECT_EQ(FailureCode([&] { RestoreReportFile(report, sink, blocks); }), 5);

        char events[4096];
        EXPECT_LT(read(watcher, events, sizeof events), 0) << "the run opened " << odd;
        close(watcher);
        EXPECT_EQ(FolderContents(own.Path()), (std::vector<NativeString>{"F.AMB", "F_OLD.AMB"}));
        EXPECT_EQ(StatusOf(odd).st_mode & S_IFMT, each.type);
    }
}

#endif

}  // namespace
