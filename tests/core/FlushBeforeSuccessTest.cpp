// A run reports success only once its files are on stable storage: the new file flushed while still open,
// with every byte written, then (on POSIX) its folder. Seen through the file layer's flush watcher, since a
// power cut cannot be played under Wine (check-power-cut plays one on Linux).
#include "platform/FlushWatcher.h"
#include "run/ConvertReportFile.h"
#include "run/RestoreReportFile.h"
#include "base/PathSeparators.h"
#include "rules/LeftoverNames.h"
#include "RecordingSink.h"
#include "ReferenceConversion.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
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

class FlushBeforeSuccess : public testing::Test {
protected:
    void SetUp() override
    {
        watchedReport = folder.File(NATIVE_TEXT("R.AMB"));
        WriteBytes(watchedReport, Report);
        seen.clear();
        SetFlushWatcher(RecordFlush);
    }
    void TearDown() override { SetFlushWatcher(nullptr); }

    // The flushes of the report's own name, in order.
    std::vector<SeenFlush> FlushesOfReport() const
    {
        std::vector<SeenFlush> found;
        for (const SeenFlush& flush : seen) {
            if (flush.path == watchedReport)
                found.push_back(flush);
        }
        return found;
    }

    TempFolder folder;
    RecordingSink sink;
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
    EXPECT_NE(seen.back().path, watchedReport) << "the folder was not flushed after the new file";
    EXPECT_EQ(folder.File(NATIVE_TEXT("x")).find(seen.back().path), 0u) << "not the report's folder";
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
    EXPECT_EQ(folder.File(NATIVE_TEXT("x")).find(seen.back().path), 0u) << "the last flush is not the folder's";
}

}  // namespace
