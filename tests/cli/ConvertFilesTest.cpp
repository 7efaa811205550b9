// The per-file loop of amconv with stand-in conversions: every kind of failure is reported for its file
// and the batch goes on.

#include "ConvertFiles.h"
#include "FailureText.h"
#include "InOutError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>

namespace {

// GoogleTest reads captured output in text mode, which turns CR LF back into LF on Windows; the exact line
// breaks of each system are checked end to end on the real program.
std::string Captured(std::string text)
{
    // Each '\r' is removed, so a captured "A good.AM1 elkészült.\r\n" compares equal to the
    // expected "A good.AM1 elkészült.\n". A '\r' inside a message would be dropped the same way.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// One row of the table: a label for SCOPED_TRACE, the throw that dir/bad.AMB's conversion makes,
// and the text expected after "amconv: dir/bad.AMB: " on standard error.
struct FailureCase {
    const char* what;
    std::function<void()> fail;
    const char* expectedText;
};

// Each case runs a fresh batch with the failing file first. If a failure stopped the loop,
// good.AM1 would never be converted and its line would be missing.
TEST(ConvertFiles, EveryKindOfFailureIsReportedForItsFileAndTheNextFileStillRuns)
{
    const std::vector<FailureCase> cases = {
        {"file error", [] { throw EInOutError(5); }, "File access denied."},
        {"file error with a hint", [] { throw EInOutError(183); },
         "I/O error 183. The backup exists already: the file was probably converted before."},
        {"after the rename",
         [] {
             // The error gets the backup's name before it is thrown. That is what adds the
             // sentence "The original is kept as dir/bad_OLD.AMB." to its text.
             EInOutError error(112);
             error.SetOriginalKeptAs(NATIVE_TEXT("dir/bad_OLD.AMB"));
             throw error;
         },
         "I/O error 112. The disk is full. The original is kept as dir/bad_OLD.AMB."},
        {"out of memory", [] { throw std::bad_alloc(); }, "Out of memory."},
        {"other exception", [] { throw std::runtime_error("broken pipe."); }, "broken pipe."},
        {"text with a control character", [] { throw std::runtime_error("line\nforged"); }, "line\\nforged."},
        {"not an exception class", [] { throw 42; }, "Unknown failure."},
    };
    for (const FailureCase& failure : cases) {
        // All cases share the same expectations, so the trace is what tells which throw broke one.
        SCOPED_TRACE(failure.what);
        // A path is added only after the failing call has returned, so the vector lists just the
        // files whose conversion finished.
        std::vector<NativeString> converted;
        // Progress is moved before the throw, so the failing file has already reported progress.
        // The expected streams still hold only the result lines, so none of it reaches the
        // captured output.
        const ConvertFunction convert = [&](const NativeString& path, ProgressSink& progress) {
            progress.SetMaximum(10);
            progress.SetPosition(2);
            if (path == NATIVE_TEXT("dir/bad.AMB")) {
                failure.fail();
            }
            converted.push_back(path);
        };

        // GoogleTest's getters end a capture, so each case starts both captures again before its
        // batch.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The returned status is the exit status: 1, since one of the two files failed.
        const int status = ConvertFiles({NATIVE_TEXT("dir/bad.AMB"), NATIVE_TEXT("dir/good.AM1")}, convert);
        const std::string out = Captured(testing::internal::GetCapturedStdout());
        const std::string err = Captured(testing::internal::GetCapturedStderr());

        EXPECT_EQ(status, 1);
        EXPECT_EQ(converted, std::vector<NativeString>{NATIVE_TEXT("dir/good.AM1")});
        // The success line names only the part after the last separator (good.AM1). The failure
        // line keeps the path as it was given.
        EXPECT_EQ(out, "A good.AM1 elkészült.\n");
        // "broken pipe." passes through as it is, while "line\nforged" comes out as
        // "line\\nforged.": the newline is escaped and a closing period is added. The failure line
        // stays one line.
        EXPECT_EQ(err, "amconv: dir/bad.AMB: " + std::string(failure.expectedText) + "\n");
    }
}

TEST(PrintableName, ControlCharactersAndBytesThatAreNoTextAreEscaped)
{
    struct NameCase {
        NativeString name;
        NativeString printable;
    };
    const std::vector<NameCase> cases = {
        {NATIVE_TEXT("plain.AMB"), NATIVE_TEXT("plain.AMB")},
        {NATIVE_TEXT("a\nb"), NATIVE_TEXT("a\\nb")},  // a backslash of its own is left alone
        {NATIVE_TEXT("two\nlines.AMB"), NATIVE_TEXT("two\\nlines.AMB")},
        {NATIVE_TEXT("cr\r\ttab"), NATIVE_TEXT("cr\\r\\ttab")},
        {NATIVE_TEXT("\x1b[31mred"), NATIVE_TEXT("\\x1b[31mred")},
        {NATIVE_TEXT("del\x7f"), NATIVE_TEXT("del\\x7f")},
        {NATIVE_TEXT("ÁRVÍZTŰRŐ.AMB"), NATIVE_TEXT("ÁRVÍZTŰRŐ.AMB")},
        {FromUtf8("c1\xc2\x9b" "2J"), NATIVE_TEXT("c1\\u009b2J")},  // a control character of Latin-1's range
#ifndef _WIN32
        {"bad\xff\xc3", "bad\\xff\\xc3"},  // no UTF-8: a lone byte and a cut sequence
        {"\xc0\xaf", "\\xc0\\xaf"},        // an overlong "/"
#endif
    };
    for (const NameCase& c : cases) {
        // The expected name is printed in UTF-8, so a failure shows it readably whether
        // NativeString is wide or narrow.
        EXPECT_EQ(PrintableName(c.name), c.printable) << ToUtf8(c.printable);
    }
}

// The first name holds a newline and text shaped like a success line; the second holds text shaped
// like an error line. Escaping keeps each of them inside its own single line of output.
TEST(ConvertFiles, NamesWithControlCharactersCannotForgeALine)
{
    // Every path except the first name throws error 2. So the second file fails with the text for
    // code 2, "The specified file was not found."
    const ConvertFunction convert = [](const NativeString& path, ProgressSink&) {
        if (path != NATIVE_TEXT("ok\nA forged.AMB elkészült.")) {
            throw EInOutError(2);
        }
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ConvertFiles({NATIVE_TEXT("ok\nA forged.AMB elkészült."), NATIVE_TEXT("bad\namconv: x: fine")}, convert);
    const std::string out = Captured(testing::internal::GetCapturedStdout());
    const std::string err = Captured(testing::internal::GetCapturedStderr());
    // The first name has no '/', so all of it is the name. Only its newline is escaped before "
    // elkészült." is appended.
    EXPECT_EQ(out, "A ok\\nA forged.AMB elkészült. elkészült.\n");
    EXPECT_EQ(err, "amconv: bad\\namconv: x: fine: The specified file was not found.\n");
}

TEST(ConvertFiles, NameAfterLastSeparatorOfThisSystem)
{
    struct NameCase {
        NativeString path;
        NativeString name;
    };
    // On POSIX only '/' separates, so a backslash or "C:" stays part of the name. On Windows '\\',
    // '/' and a drive's colon all separate. A path ending in a separator gives an empty name.
    const std::vector<NameCase> cases = {
        {NATIVE_TEXT("X123.AMB"), NATIVE_TEXT("X123.AMB")},
        {NATIVE_TEXT("/reports/2024/X123.AMB"), NATIVE_TEXT("X123.AMB")},
        {NATIVE_TEXT("reports/"), NATIVE_TEXT("")},
#ifdef _WIN32
        {L"C:\\reports\\X123.AMB", L"X123.AMB"},
        {L"C:X123.AMB", L"X123.AMB"},
        {L"C:\\reports/sub\\X123.AMB", L"X123.AMB"},
#else
        {"reports\\X123.AMB", "reports\\X123.AMB"},
        {"C:X123.AMB", "C:X123.AMB"},
#endif
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(NameAfterLastSeparator(c.path), c.name) << ToUtf8(c.path);
    }
}

}  // namespace
