// A run on Windows reaches the system only through the table of system calls: one call failed there fails the
// run with the system's own code, as if the disk had refused it, and the run leaves the report as it found it.
#include "platform/SystemCalls.h"
#include "FailingRun.h"
#include "RecordingSink.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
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
#define JAROKONV_FAILING_ENTRY(name, result, parameters, failure, releases)  \
    calls.name = [](auto... arguments) -> result {                          \
        if (FailsNow(#name)) {                                               \
            SetLastError(planned.error);                                     \
            return failure;                                                  \
        }                                                                    \
        return RealSystemCalls().name(arguments...);                         \
    };
    JAROKONV_SYSTEM_CALLS(JAROKONV_FAILING_ENTRY)
#undef JAROKONV_FAILING_ENTRY
    return calls;
}

// The table in use for the test's length; the system's own again afterwards, however the test ends.
class PlannedFailure {
public:
    explicit PlannedFailure(const FailedCall& call)
    {
        planned = call;
        plannedEntryCalls = 0;
        SystemCall() = FailingThePlannedCall();
    }
    ~PlannedFailure() { SystemCall() = RealSystemCalls(); }
    PlannedFailure(const PlannedFailure&) = delete;
    PlannedFailure& operator=(const PlannedFailure&) = delete;
};

class FailedSystemCall : public testing::TestWithParam<FailedCall> {};

TEST_P(FailedSystemCall, FailsTheRunWithItsCodeAndLeavesTheReportAsItWas)
{
    TempFolder folder;
    const NativeString report = folder.File(NATIVE_TEXT("A.AMB"));
    WriteBytes(report, Report);
    RecordingSink sink;
    EInOutError failure(0);
    {
        const PlannedFailure failing(GetParam());
        failure = FailingRun(report, sink);
    }
    EXPECT_EQ(failure.Code(), static_cast<int>(GetParam().error));
    EXPECT_GT(plannedEntryCalls, GetParam().callsBefore) << "the planned call was never made";
    EXPECT_EQ(ReadBytes(report), Report);
    EXPECT_EQ(FolderContents(folder.Path()), std::vector<NativeString>{NATIVE_TEXT("A.AMB")});
}

// A call from each part of a run: the opening and the look at what was opened, where the file lives, the
// original's rename to its backup name, and, with the original under that name (which the run must undo),
// the reading, the new file's writing and its flush.
INSTANTIATE_TEST_SUITE_P(
    EachKindOfCall, FailedSystemCall,
    testing::Values(FailedCall{"CreateFileW", 0, ERROR_ACCESS_DENIED},
                    FailedCall{"GetFileInformationByHandle", 0, ERROR_INVALID_HANDLE},
                    FailedCall{"GetFileInformationByHandleEx", 0, ERROR_NOT_SUPPORTED},
                    FailedCall{"SetFileInformationByHandle", 0, ERROR_WRITE_PROTECT},
                    FailedCall{"ReadFile", 0, ERROR_IO_DEVICE},
                    FailedCall{"WriteFile", 0, ERROR_DISK_FULL},
                    FailedCall{"FlushFileBuffers", 0, ERROR_WRITE_FAULT}),
    [](const testing::TestParamInfo<FailedCall>& info) {
        return std::string(info.param.entry) + "Call" + std::to_string(info.param.callsBefore + 1);
    });

}  // namespace
