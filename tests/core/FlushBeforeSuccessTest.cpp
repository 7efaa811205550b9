// A run reports success only once its files are on stable storage: the new file flushed while still open,
// with every byte written, then (on POSIX) its folder. Seen through the flush entries of the system-call
// table, each flush named by what the system says the flushed descriptor or handle is, since a power cut
// cannot be played under Wine (check-power-cut plays one on Linux).
#include "run/ConvertReportFile.h"
#include "run/RestoreReportFile.h"
#include "base/ErrorCodes.h"
#include "base/InOutError.h"
#include "base/PathSeparators.h"
#include "base/LeftoverNames.h"
#include "FailingRun.h"
#include "RecordingSink.h"
#include "ReferenceConversion.h"
#include "ReplacedSystemCalls.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const std::string Report =
    "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\nAAAAAAAAABBBBBCCCCCCCCCDDDD\r\nsecond record\r\n";

// One flush as the watcher saw it: what was flushed, and the bytes at the report's name at that moment.
struct SeenFlush {
    NativeString path;
    std::string reportBytes;
    bool reportOpenForWriting;
    bool reportNamed;  // the report's name was taken then
};

NativeString watchedReport;
std::vector<SeenFlush> seen;

// Whether a program of ours holds the file open for writing: a reader that will not share writing is
// refused then (it shares deleting, which a run's files are open for too). POSIX has no such rule, and says
// nothing.
bool OpenForWriting(const NativeString& path)
{
#ifdef _WIN32
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
#else
    static_cast<void>(path);
#endif
    return false;
}

// The file's bytes, read beside a run that holds it open (on Windows sharing all a run's handle may do).
std::string BytesWhileHeld(const NativeString& path)
{
#ifdef _WIN32
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot read the report");
    std::string bytes;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0)
        bytes.append(buffer, count);
    CloseHandle(file);
    return bytes;
#else
    return ReadBytes(path);
#endif
}

// Where the watched file's bytes are: under its name, or, for a new file not yet in place, under the name of
// the run's own that belongs to it (the only one in the folder).
NativeString WhereTheBytesAre(const NativeString& path)
{
    if (FileExists(path))
        return path;
    const NativeString name = NameAfterLastSeparator(path);
    const NativeString folderPart = path.substr(0, path.size() - name.size());
    for (const NativeString& entry : FolderContents(folderPart.empty() ? NATIVE_TEXT(".") : folderPart)) {
        if (LeftoverOwner(entry) == name)
            return folderPart + entry;
    }
    return path;
}

void RecordFlush(const NativeString& path)
{
    const NativeString bytesAt = WhereTheBytesAre(watchedReport);
    seen.push_back({path, FileExists(bytesAt) ? BytesWhileHeld(bytesAt) : std::string(), OpenForWriting(bytesAt),
                    FileExists(watchedReport)});
}

#ifdef _WIN32
// What an open handle names now, as the system tells it; empty where it cannot.
NativeString PathOfHandle(HANDLE file)
{
    std::wstring path(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(file, &path[0], static_cast<DWORD>(path.size()), 0);
    if (length == 0 || length >= path.size())
        return NativeString();
    path.resize(length);
    return path;
}

// A path in the form the system names an open file or folder with, to compare flushes with.
NativeString AsTheSystemNamesIt(const NativeString& path)
{
    const HANDLE opened = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open the test's folder");
    const NativeString named = PathOfHandle(opened);
    CloseHandle(opened);
    return named;
}

BOOL WatchedFlushFileBuffers(HANDLE file)
{
    const BOOL flushed = RealSystemCalls().FlushFileBuffers(file);
    if (flushed)
        RecordFlush(PathOfHandle(file));
    return flushed;
}

void WatchFlushes(SystemCalls& calls) { calls.FlushFileBuffers = WatchedFlushFileBuffers; }

// Fails every flush with a disk error: a conversion flushes nothing on Windows but the file it wrote.
BOOL FailingFlushFileBuffers(HANDLE)
{
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
}

void FailFlushesOfWrittenFiles(SystemCalls& calls) { calls.FlushFileBuffers = FailingFlushFileBuffers; }
#else
// What an open descriptor names now, as the system tells it; empty where it cannot.
NativeString PathOfDescriptor(int descriptor)
{
    const std::string ownEntry = "/proc/self/fd/" + std::to_string(descriptor);
    std::string path(PATH_MAX, '\0');
    const ssize_t length = readlink(ownEntry.c_str(), &path[0], path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return NativeString();
    path.resize(static_cast<std::size_t>(length));
    return path;
}

// A path in the form the system names an open file or folder with, to compare flushes with.
NativeString AsTheSystemNamesIt(const NativeString& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        throw std::runtime_error("cannot resolve the test's folder");
    const NativeString named = resolved;
    free(resolved);
    return named;
}

int WatchedFsync(int descriptor)
{
    const int result = RealSystemCalls().fsync(descriptor);
    if (result == 0)
        RecordFlush(PathOfDescriptor(descriptor));
    return result;
}

// A whole file system flushed, asked through a file, stands for the flush of that file's folder.
int WatchedSyncfs(int descriptor)
{
    const int result = RealSystemCalls().syncfs(descriptor);
    if (result == 0) {
        const NativeString path = PathOfDescriptor(descriptor);
        RecordFlush(path.substr(0, LastSeparator(path)));
    }
    return result;
}

void WatchFlushes(SystemCalls& calls)
{
    calls.fsync = WatchedFsync;
    calls.syncfs = WatchedSyncfs;
}

// Fails the flush of any file open for writing with a disk error; the original, read only, flushes.
int FailingFsyncOfWrittenFiles(int descriptor)
{
    if ((RealSystemCalls().fcntl(descriptor, F_GETFL, 0) & O_ACCMODE) == O_RDONLY)
        return RealSystemCalls().fsync(descriptor);
    errno = EIO;
    return -1;
}

void FailFlushesOfWrittenFiles(SystemCalls& calls) { calls.fsync = FailingFsyncOfWrittenFiles; }
#endif

class FlushBeforeSuccess : public testing::Test {
protected:
    void SetUp() override
    {
        watchedReport = folder.File(NATIVE_TEXT("R.AMB"));
        WriteBytes(watchedReport, Report);
        folderAsNamed = AsTheSystemNamesIt(folder.Path());
        seen.clear();
        WatchFlushes(*calls);
    }

    // The flushes of the report's own name, or of the run's own name for it while it is not yet in place,
    // in order.
    std::vector<SeenFlush> FlushesOfReport() const
    {
        const NativeString reportName = NameAfterLastSeparator(watchedReport);
        std::vector<SeenFlush> found;
        for (const SeenFlush& flush : seen) {
            const NativeString name = NameAfterLastSeparator(flush.path);
            if (IsTheFolder(flush.path.substr(0, flush.path.size() - name.size())) &&
                (name == reportName || LeftoverOwner(name) == reportName))
                found.push_back(flush);
        }
        return found;
    }

    // Whether a path, as the system names it, is the test's folder (with or without its closing separator).
    bool IsTheFolder(NativeString path) const
    {
        if (!path.empty() && IsFolderSeparator(path.back()))
            path.pop_back();
        return path == folderAsNamed;
    }

    TempFolder folder;
    NativeString folderAsNamed;
    RecordingSink sink;
    ReplacedSystemCalls calls;
};

TEST_F(FlushBeforeSuccess, ConversionFlushesTheWholeNewFileWhileOpenThenItsFolder)
{
    ConvertReportFile(watchedReport, sink);

    const std::vector<SeenFlush> flushes = FlushesOfReport();
    ASSERT_FALSE(flushes.empty()) << "the converted file was never flushed";
    const SeenFlush& newFile = flushes.back();
    EXPECT_TRUE(newFile.reportBytes == ReferenceConversion(Report, RecordLayout::EndPadded))
        << "flushed before every byte was written";
#ifdef _WIN32
    EXPECT_TRUE(newFile.reportOpenForWriting) << "flushed after it was closed";
#else
    // The original first, before its rename; the folder last, with both names.
    EXPECT_EQ(flushes.size(), 2u);
    EXPECT_TRUE(flushes.front().reportBytes == Report);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(IsTheFolder(seen.back().path)) << "the report's folder was not flushed after the new file";
#endif
}

TEST_F(FlushBeforeSuccess, NewFileIsFlushedWhileOpen)
{
    RunBlocks blocks;
    const NativeString output = folder.File(NATIVE_TEXT("OUT.AMB"));
    watchedReport = output;
    ConvertIntoNewFile(folder.File(NATIVE_TEXT("R.AMB")), output, sink, blocks);

    const std::vector<SeenFlush> flushes = FlushesOfReport();
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_TRUE(flushes[0].reportBytes == ReferenceConversion(Report, RecordLayout::EndPadded));
    // Whole and flushed before it takes its name: a run stopped before leaves no cut-off OUT.
    EXPECT_FALSE(flushes[0].reportNamed) << "OUT had its name before it was whole and flushed";
    EXPECT_TRUE(ReadBytes(output) == ReferenceConversion(Report, RecordLayout::EndPadded));
#ifdef _WIN32
    EXPECT_TRUE(flushes[0].reportOpenForWriting);
#endif
}

TEST_F(FlushBeforeSuccess, RestoreFlushesTheRestoredNameBeforeItReturns)
{
    ConvertReportFile(watchedReport, sink);
    seen.clear();
    RunBlocks blocks;
    ASSERT_TRUE(RestoreReportFile(watchedReport, sink, blocks).matches);

    ASSERT_FALSE(seen.empty()) << "nothing was flushed after the renames";
    EXPECT_TRUE(seen.back().reportBytes == Report) << "flushed before the original was back";
    EXPECT_TRUE(IsTheFolder(seen.back().path)) << "the last flush is not the folder's";
}

// A flush the system refuses fails the run with that error, and the run puts the report back: the failure
// reaches the run from the table as any refusal of the system's does.
TEST_F(FlushBeforeSuccess, FailedFlushOfTheNewFileFailsTheRunAndPutsTheReportBack)
{
    FailFlushesOfWrittenFiles(*calls);

    const EInOutError error = FailingRun(watchedReport, sink);

    EXPECT_EQ(error.Code(), IoDeviceCode);
    EXPECT_EQ(error.OriginalBackAs(), watchedReport);
    EXPECT_TRUE(ReadBytes(watchedReport) == Report);
    EXPECT_EQ(FolderContents(folder.Path()), std::vector<NativeString>{NATIVE_TEXT("R.AMB")});
}

}  // namespace
