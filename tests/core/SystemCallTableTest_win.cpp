// A run on Windows reaches the system only through the table of system calls: one call failed there fails the
// run with the system's own code, as if the disk had refused it, and the run leaves the folder as it found it.
#include "base/InOutError.h"
#include "platform/SystemCalls.h"
#include "run/ConvertReportFile.h"
#include "run/RunBlocks.h"
#include "RecordingSink.h"
#include "ReplacedSystemCalls.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

const std::string Report =
    "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\nAAAAAAAAABBBBBCCCCCCCCCDDDD\r\nsecond record\r\n";

// One call of one entry failed: the entry, how many of its calls pass first, and the error it fails with.
struct FailedCall {
    const char* entry;
    int callsBefore;
    DWORD error;
};

void PrintTo(const FailedCall& call, std::ostream* out)
{
    *out << "call " << call.callsBefore + 1 << " of " << call.entry << " failing with " << call.error;
}

FailedCall planned;
int plannedEntryCalls;

bool FailsNow(const char* entry)
{
    return std::strcmp(entry, planned.entry) == 0 && plannedEntryCalls++ == planned.callsBefore;
}

// Every entry of the table, each passing its calls to the system but the planned one, which fails as the
// system fails: the entry's failure result, the error left as the last error.
SystemCalls FailingThePlannedCall()
{
    SystemCalls calls = RealSystemCalls();
#define JAROKONV_FAILING_ENTRY(name, result, parameters, failure, releases) \
    calls.name = [](auto... arguments) -> result {                          \
        if (FailsNow(#name)) {                                              \
            SetLastError(planned.error);                                    \
            return failure;                                                 \
        }                                                                   \
        return RealSystemCalls().name(arguments...);                        \
    };
    JAROKONV_SYSTEM_CALLS(JAROKONV_FAILING_ENTRY)
#undef JAROKONV_FAILING_ENTRY
    return calls;
}

// The table that fails the planned call, in use for the object's life.
class PlannedFailure {
public:
    explicit PlannedFailure(const FailedCall& call)
    {
        planned = call;
        plannedEntryCalls = 0;
        SystemCall() = FailingThePlannedCall();
    }

private:
    ReplacedSystemCalls putBack_;  // the system's own table back, however the test ends
};

// The two runs that write: in place (the original renamed to its backup name, the new file under its name)
// and into a new file (written under a temporary name, then moved to the name asked for).
enum class Protocol { InPlace, IntoNewFile };

const char* NameOf(Protocol protocol) { return protocol == Protocol::InPlace ? "InPlace" : "IntoNewFile"; }

void PrintTo(Protocol protocol, std::ostream* out) { *out << NameOf(protocol); }

// The failure a run ends with; a run that succeeds fails the test.
EInOutError FailedRunOf(Protocol protocol, const NativeString& report, const NativeString& newFile)
{
    RecordingSink sink;
    RunBlocks blocks;
    try {
        if (protocol == Protocol::InPlace)
            ConvertReportFile(report, sink, blocks);
        else
            ConvertIntoNewFile(report, newFile, sink, blocks);
    } catch (const EInOutError& failure) {
        return failure;
    }
    ADD_FAILURE() << "the run succeeded";
    return EInOutError(0);
}

class FailedSystemCall : public testing::TestWithParam<std::tuple<Protocol, FailedCall>> {};

TEST_P(FailedSystemCall, FailsTheRunWithItsCodeAndLeavesTheFolderAsItWas)
{
    const Protocol protocol = std::get<0>(GetParam());
    const FailedCall call = std::get<1>(GetParam());
    TempFolder folder;
    const NativeString report = folder.File(NATIVE_TEXT("A.AMB"));
    WriteBytes(report, Report);
    EInOutError failure(0);
    {
        const PlannedFailure failing(call);
        failure = FailedRunOf(protocol, report, folder.File(NATIVE_TEXT("B.AMB")));
    }
    EXPECT_EQ(failure.Code(), static_cast<int>(call.error));
    EXPECT_GT(plannedEntryCalls, call.callsBefore) << "the planned call was never made";
    EXPECT_EQ(ReadBytes(report), Report);
    EXPECT_EQ(FolderContents(folder.Path()), std::vector<NativeString>{NATIVE_TEXT("A.AMB")});
}

// A call from each part of a run: the opening and the look at what was opened, where the file lives, the
// first rename (in place the original's to its backup name, after which a failure must be undone; into a
// new file the move into place, after which the file written must go), the reading, the new file's
// writing and its flush.
INSTANTIATE_TEST_SUITE_P(
    EachKindOfCall, FailedSystemCall,
    testing::Combine(testing::Values(Protocol::InPlace, Protocol::IntoNewFile),
                     testing::Values(FailedCall{"CreateFileW", 0, ERROR_ACCESS_DENIED},
                                     FailedCall{"GetFileInformationByHandle", 0, ERROR_INVALID_HANDLE},
                                     FailedCall{"GetFileInformationByHandleEx", 0, ERROR_NOT_SUPPORTED},
                                     FailedCall{"SetFileInformationByHandle", 0, ERROR_WRITE_PROTECT},
                                     FailedCall{"ReadFile", 0, ERROR_IO_DEVICE},
                                     FailedCall{"WriteFile", 0, ERROR_DISK_FULL},
                                     FailedCall{"FlushFileBuffers", 0, ERROR_WRITE_FAULT})),
    [](const testing::TestParamInfo<std::tuple<Protocol, FailedCall>>& info) {
        const FailedCall call = std::get<1>(info.param);
        return std::string(NameOf(std::get<0>(info.param))) + call.entry + "Call" +
               std::to_string(call.callsBefore + 1);
    });

// GetFullPathNameW as if the current folder took a longer name between a size query and the call that
// fills the buffer: that call answers that it needs more room, as the system does then.
bool sizeQueried = false;

DWORD FullPathGrowingAfterEachQuery(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* filePart)
{
    const DWORD answer = RealSystemCalls().GetFullPathNameW(path, size, buffer, filePart);
    const bool fillAfterQuery = buffer != nullptr && sizeQueried;
    sizeQueried = buffer == nullptr;
    return fillAfterQuery && answer != 0 ? size + 8 : answer;
}

TEST(FullPath, ThatGrowsBetweenItsQueryAndItsFetchIsAskedForAgain)
{
    TempFolder folder;
    const NativeString report = folder.File(NATIVE_TEXT("A.AMB"));
    WriteBytes(report, Report);
    RecordingSink sink;
    {
        ReplacedSystemCalls calls;
        calls->GetFullPathNameW = FullPathGrowingAfterEachQuery;
        ConvertReportFile(report, sink);
    }
    EXPECT_EQ(ReadBytes(folder.File(NATIVE_TEXT("A_OLD.AMB"))), Report);
    EXPECT_EQ(FolderContents(folder.Path()),
              (std::vector<NativeString>{NATIVE_TEXT("A.AMB"), NATIVE_TEXT("A_OLD.AMB")}));
}

}  // namespace
