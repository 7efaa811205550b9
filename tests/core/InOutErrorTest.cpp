#include "base/InOutError.h"
#include "run/FailureMessages.h"
#ifndef _WIN32
#include "platform/PosixErrorCodes.h"

#include <cerrno>
#include <cstring>
#endif

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

TEST(InOutError, MessageChosenByTheCode)
{
    const struct {
        int code;
        const NativeChar* message;
    } cases[] = {
        {2, NATIVE_TEXT("The specified file was not found")},
        {3, NATIVE_TEXT("Invalid file name - D:\\x\\y.AMB")},
        {4, NATIVE_TEXT("Too many open files")},
        {5, NATIVE_TEXT("File access denied")},
        {100, NATIVE_TEXT("Read beyond end of file")},
        {101, NATIVE_TEXT("Disk full")},
        {106, NATIVE_TEXT("Invalid numeric input")},
        {32, NATIVE_TEXT("I/O error 32")},
        {112, NATIVE_TEXT("I/O error 112")},
        {183, NATIVE_TEXT("I/O error 183")},
        {0, NATIVE_TEXT("I/O error 0")},
    };
    for (const auto& c : cases) {
        const EInOutError error(c.code, NATIVE_TEXT("D:\\x\\y.AMB"));
        EXPECT_EQ(error.Code(), c.code);
        EXPECT_EQ(error.Message(), c.message) << c.code;
        EXPECT_EQ(std::string(error.what()), ToUtf8(c.message)) << c.code;
    }
}

TEST(InOutError, PathInTheMessageSurvivesAsUtf8)
{
    const EInOutError error(3, FromUtf8(u8"C:\\jelentés\\árvíztűrő.AMB"));
    EXPECT_EQ(std::string(error.what()), u8"Invalid file name - C:\\jelentés\\árvíztűrő.AMB");
}

TEST(WithClosingPeriod, PeriodUnlessTheMessageEndsAtOrBelow0x2E)
{
    const struct {
        const NativeChar* message;
        const NativeChar* box;
    } cases[] = {
        {NATIVE_TEXT("I/O error 183"), NATIVE_TEXT("I/O error 183.")},
        {NATIVE_TEXT("File access denied"), NATIVE_TEXT("File access denied.")},
        {NATIVE_TEXT(""), NATIVE_TEXT("")},
        {NATIVE_TEXT("Ends in a period."), NATIVE_TEXT("Ends in a period.")},
        {NATIVE_TEXT("Invalid file name - "), NATIVE_TEXT("Invalid file name - ")},
        {NATIVE_TEXT("hyphen-"), NATIVE_TEXT("hyphen-")},
        {NATIVE_TEXT("comma,"), NATIVE_TEXT("comma,")},
        {NATIVE_TEXT("(paren)"), NATIVE_TEXT("(paren)")},  // ')' is 0x29
        {NATIVE_TEXT("slash/"), NATIVE_TEXT("slash/.")},   // '/' is 0x2F
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithClosingPeriod(c.message), c.box) << ToUtf8(c.message);
}

TEST(WithClosingPeriod, CharactersAboveAsciiGetAPeriod)
{
    EXPECT_EQ(WithClosingPeriod(FromUtf8(u8"kész")), FromUtf8(u8"kész."));
    EXPECT_EQ(WithClosingPeriod(FromUtf8(u8"árvíztűrő")), FromUtf8(u8"árvíztűrő."));
}

}  // namespace

TEST(FailureMessage, EveryKindOfFailureInTheUsersWords)
{
    const struct {
        const char* what;
        std::exception_ptr failure;
        const NativeChar* message;
    } cases[] = {
        {"file error", std::make_exception_ptr(EInOutError(5)), NATIVE_TEXT("File access denied")},
        {"out of memory", std::make_exception_ptr(std::bad_alloc()), NATIVE_TEXT("Out of memory")},
        {"other exception", std::make_exception_ptr(std::runtime_error("broken pipe")), NATIVE_TEXT("broken pipe")},
        {"not an exception class", std::make_exception_ptr(42), NATIVE_TEXT("Unknown failure")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailureMessage(c.failure), c.message) << c.what;
}

#ifndef _WIN32
TEST(InOutError, AnErrnoWithoutAWindowsCodeKeepsTheWindowsTextAndCarriesTheSystemsOwn)
{
    const EInOutError stale = SystemError(ESTALE, "R.AMB");
    EXPECT_EQ(stale.Code(), 31);
    EXPECT_EQ(stale.Message(), "I/O error 31");  // the window's text, word for word
    EXPECT_EQ(stale.SystemText(), "Stale file handle");
    const EInOutError missing = SystemError(ENOENT, "R.AMB");
    EXPECT_EQ(missing.Code(), 2);
    EXPECT_EQ(missing.SystemText(), "");
}

// Every errno value the file layer knows, with the code the user reads in "I/O error N" and the guide
// explains; a value it does not know is 31 and keeps the system's own words.
TEST(InOutError, EveryErrnoValueBecomesItsWindowsCode)
{
    const struct {
        int error;
        const char* name;
        int code;
    } cases[] = {
        {ENOENT, "ENOENT", 2},      {ENOTDIR, "ENOTDIR", 3},     {ENAMETOOLONG, "ENAMETOOLONG", 3},
        {EMFILE, "EMFILE", 4},      {ENFILE, "ENFILE", 4},       {EACCES, "EACCES", 5},
        {EPERM, "EPERM", 5},        {EISDIR, "EISDIR", 5},       {EBADF, "EBADF", 6},
        {ENOMEM, "ENOMEM", 8},      {EXDEV, "EXDEV", 17},        {EROFS, "EROFS", 19},
        {EBUSY, "EBUSY", 32},       {ETXTBSY, "ETXTBSY", 32},    {EWOULDBLOCK, "EWOULDBLOCK", 32},
        {EAGAIN, "EAGAIN", 32},     {ENOTSUP, "ENOTSUP", 50},    {ENXIO, "ENXIO", 55},
        {ENODEV, "ENODEV", 55},     {EINVAL, "EINVAL", 87},      {EPIPE, "EPIPE", 109},
        {ENOSPC, "ENOSPC", 112},    {EDQUOT, "EDQUOT", 112},     {EEXIST, "EEXIST", 183},
        {EFBIG, "EFBIG", 223},      {EIO, "EIO", 1117},          {ELOOP, "ELOOP", 1921},
        {ESTALE, "ESTALE", 31},     {ETIMEDOUT, "ETIMEDOUT", 31}, {ECONNRESET, "ECONNRESET", 31},
        {EINTR, "EINTR", 31},
    };
    for (const auto& c : cases) {
        const EInOutError error = SystemError(c.error, "R.AMB");
        EXPECT_EQ(error.Code(), c.code) << c.name;
        // Only a code without words of its own carries the system's.
        EXPECT_EQ(error.SystemText(), c.code == 31 ? std::string(std::strerror(c.error)) : std::string()) << c.name;
    }
}
#endif
