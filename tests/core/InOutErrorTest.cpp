#include "InOutError.h"

#include <gtest/gtest.h>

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

TEST(ErrorBoxText, PeriodUnlessTheMessageEndsAtOrBelow0x2E)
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
        {NATIVE_TEXT("(paren)"), NATIVE_TEXT("(paren)")},   // ')' is 0x29
        {NATIVE_TEXT("slash/"), NATIVE_TEXT("slash/.")},    // '/' is 0x2F
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.box) << ToUtf8(c.message);
}

TEST(ErrorBoxText, CharactersAboveAsciiGetAPeriod)
{
    EXPECT_EQ(ErrorBoxText(FromUtf8(u8"kész")), FromUtf8(u8"kész."));
    EXPECT_EQ(ErrorBoxText(FromUtf8(u8"árvíztűrő")), FromUtf8(u8"árvíztűrő."));
}

}  // namespace
