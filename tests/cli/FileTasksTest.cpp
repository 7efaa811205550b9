// The per-file loop of amconv with stand-in conversions: every kind of failure is reported for its file
// and the batch goes on.

#include "AmconvRun.h"
#include "FileTasks.h"
#include "FailureText.h"
#include "FileNames.h"
#include "PrintableName.h"
#include "base/InOutError.h"
#include "base/PathSeparators.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

// GoogleTest reads captured output in text mode, which turns CR LF back into LF on Windows; the exact line
// breaks of each system are checked end to end on the real program.
std::string Captured(std::string text)
{
    // Each '\r' is removed, so the expected texts below can end their lines with '\n' alone on
    // every system.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// expectedText is a std::string so that a case can join literal text with constants such as
// AccessDeniedHint.
struct FailureCase {
    const char* what;
    std::function<void()> fail;
    std::string expectedText;
};

TEST(ConvertFiles, EveryKindOfFailureIsReportedForItsFileAndTheNextFileStillRuns)
{
    // The expected texts show two forms. Codes 5 and 2 have a sentence of their own. Codes such as
    // 183, 112, 6, 123, 1117 and 1921 are printed as "I/O error N." followed by what to do. Each
    // text must match in full.
    const std::vector<FailureCase> cases = {
        {"file error", [] { throw EInOutError(5); }, "File access denied. " + AccessDeniedHint},
        {"file error with a hint", [] { throw EInOutError(183); },
         "I/O error 183. The backup's name is taken: amconv --info on the file tells whether it is that backup's "
         "conversion, beside an earlier backup or left by a stopped run, and what to do."},
        {"after the rename",
         [] {
             // SetOriginalKeptAs appends "The original is kept as dir/bad_OLD.AMB." after the
             // error's own text.
             EInOutError error(112);
             error.SetOriginalKeptAs(NATIVE_TEXT("dir/bad_OLD.AMB"));
             throw error;
         },
         "I/O error 112. The disk is full: free at least as much room as the file takes, then run the same command again. The original is kept as dir/bad_OLD.AMB."},
        {"undone after the rename",
         [] {
             // SetOriginalBackAs appends "The original is back as dir/bad.AMB." instead, for a
             // conversion that was undone after the rename.
             EInOutError error(112);
             error.SetOriginalBackAs(NATIVE_TEXT("dir/bad.AMB"));
             throw error;
         },
         "I/O error 112. The disk is full: free at least as much room as the file takes, then run the same command again. The original is back as dir/bad.AMB."},
        {"not put back",
         [] {
             // Here SetUndoFailure gets an empty name. The kept sentence then gains ": putting it
             // back failed (I/O error 183)" and names no leftover file.
             EInOutError error(32);
             error.SetOriginalKeptAs(NATIVE_TEXT("dir/bad_OLD.AMB"));
             error.SetUndoFailure(183, NativeString());
             throw error;
         },
         "I/O error 32. Another program has the file open (for writing, or without letting it be moved), or changed "
         "it: wait until it is closed. "
         "The original is kept as dir/bad_OLD.AMB: putting it back failed (I/O error 183)."},
        {"incomplete file left",
         [] {
             // With a name, the undo failure names the incomplete conversion left at dir/bad.AMB
             // instead. It also gives the exact --restore command for it.
             EInOutError error(112);
             error.SetOriginalKeptAs(NATIVE_TEXT("dir/bad_OLD.AMB"));
             error.SetUndoFailure(183, NATIVE_TEXT("dir/bad.AMB"));
             throw error;
         },
         "I/O error 112. The disk is full: free at least as much room as the file takes, then run the same command again. The original is kept as dir/bad_OLD.AMB: the incomplete conversion "
         "dir/bad.AMB could not be removed; run `amconv --restore dir/bad.AMB`."},
        {"handle gone", [] { throw EInOutError(6); },
         "I/O error 6. The file was lost during the run: its disk or network drive may have gone away; connect it again, then run the same command again."},
        {"name not valid", [] { throw EInOutError(123); },
         "I/O error 123. The name is not valid: Windows drops dots and blanks at the end of a name, and some "
         "characters cannot stand in one; or it names no drive."},
        {"device error", [] { throw EInOutError(1117); },
         "I/O error 1117. The disk or drive could not be read or written: check it, or copy the files to another "
         "disk."},
        {"loop of links", [] { throw EInOutError(1921); },
         "I/O error 1921. The name leads through links that never reach a file (a loop of links): give the file's own path instead."},
        {"out of memory", [] { throw std::bad_alloc(); }, "Out of memory."},
        {"other exception", [] { throw std::runtime_error("broken pipe."); }, "broken pipe."},
        {"text with a control character", [] { throw std::runtime_error("line\nforged"); }, "line\\nforged."},
        {"not an exception class", [] { throw 42; }, "Unknown failure."},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.what);
        std::vector<NativeString> converted;
        // The failing path throws before push_back and return, so only dir/good.AM1 reaches the
        // vector and returns a default ConversionResult.
        const ConvertFunction convert = [&](const NativeString& path, ProgressSink& progress) {
            progress.SetMaximum(10);
            progress.SetPosition(2);
            if (path == NATIVE_TEXT("dir/bad.AMB")) {
                failure.fail();
            }
            converted.push_back(path);
            return ConversionResult();
        };

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Status 1 means at least one file failed. The batch still went on to dir/good.AM1.
        const int status = ConvertFiles({NATIVE_TEXT("dir/bad.AMB"), NATIVE_TEXT("dir/good.AM1")}, convert);
        const std::string out = Captured(testing::internal::GetCapturedStdout());
        const std::string err = Captured(testing::internal::GetCapturedStderr());

        EXPECT_EQ(status, 1);
        EXPECT_EQ(converted, std::vector<NativeString>{NATIVE_TEXT("dir/good.AM1")});
        // The success line here carries the full path as given ("dir/good.AM1"), not just the part
        // after the last separator.
        EXPECT_EQ(out, "Converted: dir/good.AM1\n");
        // After the per-file lines, one summary line counts the batch. Here that is one file
        // converted and one failed.
        EXPECT_EQ(err, "amconv: dir/bad.AMB: " + std::string(failure.expectedText) + "\n" +
                           "amconv: 1 converted, 1 failed\n");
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
        {FromUtf8("c1\xc2\x9b"
                  "2J"),
         NATIVE_TEXT("c1\\u009b2J")},  // a control character of Latin-1's range
        // Bidirectional controls would show the name in another order: "gnp.AMB" as "BMA.png".
        {FromUtf8("report\u202egnp.AMB"), NATIVE_TEXT("report\\u202egnp.AMB")},
        {FromUtf8("\u202a\u202b\u202c\u202d"), NATIVE_TEXT("\\u202a\\u202b\\u202c\\u202d")},
        {FromUtf8("\u2066\u2067\u2068\u2069"), NATIVE_TEXT("\\u2066\\u2067\\u2068\\u2069")},
        // The marks that set a direction, Arabic's among them, reorder as well.
        {FromUtf8("a\u200fb\u200ec\u061cd.AMB"), NATIVE_TEXT("a\\u200fb\\u200ec\\u061cd.AMB")},
        // A line or paragraph separator is a line break to many a terminal and viewer.
        {FromUtf8("one\u2028two\u2029.AMB"), NATIVE_TEXT("one\\u2028two\\u2029.AMB")},
        // Their neighbours stay, and so does a character beyond the 16-bit range (two units in UTF-16).
        {FromUtf8("\u200d\u202f\u2065\u206a\u061b\U0001F600"), FromUtf8("\u200d\u202f\u2065\u206a\u061b\U0001F600")},
#ifdef _WIN32
        {NativeString(L"a") + wchar_t(0xD83D) + L"b" + wchar_t(0xDE00), L"a\\ud83db\\ude00"},  // lone surrogates
#endif
#ifndef _WIN32
        {"bad\xff\xc3", "bad\\xff\\xc3"},  // no UTF-8: a lone byte and a cut sequence
        {"\xc0\xaf", "\\xc0\\xaf"},        // an overlong "/"
#endif
    };
    // The expected value is printed in UTF-8 so that escaped and unescaped forms can be told apart
    // in a failure.
    for (const NameCase& c : cases) {
        EXPECT_EQ(PrintableName(c.name), c.printable) << ToUtf8(c.printable);
    }
}

TEST(ConvertFiles, NamesWithControlCharactersCannotForgeALine)
{
    // Only the forged-looking first name converts. Any other path throws error 2, which is why the
    // second file's line ends with FileNotFoundHint.
    const ConvertFunction convert = [](const NativeString& path, ProgressSink&) {
        if (path != NATIVE_TEXT("ok\nA forged.AMB elkészült.")) {
            throw EInOutError(2);
        }
        return ConversionResult();
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ConvertFiles({NATIVE_TEXT("ok\nA forged.AMB elkészült."), NATIVE_TEXT("bad\namconv: x: fine")}, convert);
    const std::string out = Captured(testing::internal::GetCapturedStdout());
    const std::string err = Captured(testing::internal::GetCapturedStderr());
    // The success line keeps the escaped full path: the newline shows as a backslash and n.
    EXPECT_EQ(out, "Converted: ok\\nA forged.AMB elkészült.\n");
    // The failure text, its hint and the summary each end with '\n', and no newline comes from
    // either file name.
    EXPECT_EQ(err, "amconv: bad\\namconv: x: fine: The specified file was not found. " + FileNotFoundHint + "\namconv: 1 converted, 1 failed\n");
}

TEST(ConvertFiles, SkippedFileIsNamedWithItsReasonAndIsNoFailure)
{
    std::vector<NativeString> converted;
    const ConvertFunction convert = [&converted](const NativeString& path, ProgressSink&) {
        converted.push_back(path);
        return ConversionResult();
    };
    // Only dir/R_OLD.AMB gets a reason (Backup). std::nullopt lets dir/S.AMB be converted.
    const ReasonToSkipFunction skip = [](const NativeString& path) -> std::optional<SkipReason> {
        if (path == NATIVE_TEXT("dir/R_OLD.AMB"))
            return SkipReason::Backup;
        return std::nullopt;
    };

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The third argument makes ConvertFiles ask about each path first. A skipped path never
    // reaches convert, so the vector below holds only S.AMB.
    const int status = ConvertFiles({NATIVE_TEXT("dir/R_OLD.AMB"), NATIVE_TEXT("dir/S.AMB")}, convert, skip);
    const std::string out = Captured(testing::internal::GetCapturedStdout());
    const std::string err = Captured(testing::internal::GetCapturedStderr());

    // A skip is no failure: with one file converted and one skipped, the status is 0.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(converted, std::vector<NativeString>{NATIVE_TEXT("dir/S.AMB")});
    EXPECT_EQ(out, "Converted: dir/S.AMB\n");
    // The skip line names the reason and the option that overrides it, and the summary counts the
    // skipped file separately from the converted one.
    EXPECT_EQ(err,
              "amconv: dir/R_OLD.AMB: skipped: a backup; use --force to convert it\n"
              "amconv: 1 converted, 1 skipped\n");
}

#ifdef _WIN32
TEST(MatchesWildcards, StarIsAnyRunQuestionMarkExactlyOneLetterCaseIgnored)
{
    // Each row gives a name, a pattern and whether they should match.
    const struct {
        const wchar_t* name;
        const wchar_t* pattern;
        bool matches;
    } cases[] = {
        {L"A.AMB", L"*.AMB", true},   {L"a.amb", L"*.AMB", true},          {L".AMB", L"*.AMB", true},
        {L"x.AMBX", L"*.AMB", false}, {L"A.AMB", L"?.AMB", true},          {L"AB.AMB", L"?.AMB", false},
        {L"A.AM1", L"*.AM?", true},   {L"A.AM", L"*.AM?", false},          {L"A_OLD.AMB", L"A*", true},
        {L"ab.c.AMB", L"*.*", true},  {L"\u00e1rv.AMB", L"\u00c1*", true}, {L"a*b", L"a*b*", true},
        {L"abc", L"a*c*d", false},    {L"aXbXc", L"a*b*c", true},          {L"", L"*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesWildcards(c.name, c.pattern), c.matches) << ToUtf8(c.name) << " " << ToUtf8(c.pattern);
}
#endif

TEST(ConvertFiles, NameAfterLastSeparatorOfThisSystem)
{
    struct NameCase {
        NativeString path;
        NativeString name;
    };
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

// A batch lets its converted files wait for one flush together, but none waits longer than about a second:
// files that take long after it (slow reads, large skipped files) must not keep a conversion unflushed
// and unreported meanwhile.
TEST(RunFileTasks, AConversionWaitsForTheGroupsFlushAtMostASecond)
{
    // Eight header lines and two records, all ending in CR LF. The backup must hold exactly these
    // bytes afterwards, which proves the rename came before the converted file was written.
    const std::string report =
        "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\nAAAAAAAAABBBBBCCCCCCCCCDDDD\r\nsecond record\r\n";
    // With no delay, the third task should still find the conversion waiting for its group's
    // flush, so 1 is expected. With 1100 ms, which is longer than a second, it should have been
    // flushed already, so 0 is expected.
    const struct {
        std::chrono::milliseconds nextTaskTakes;
        bool flushedBeforeTheThird;
    } cases[] = {{std::chrono::milliseconds(0), false}, {std::chrono::milliseconds(1100), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("the second task takes " + std::to_string(c.nextTaskTakes.count()) + " ms");
        TempFolder folder;
        const NativeString path = folder.File(NATIVE_TEXT("R.AMB"));
        WriteBytes(path, report);
        // The same FlushGroup is given to ConvertReportFile through options.flushLater and to
        // RunFileTasks. The conversion enters the group, and the task loop is what flushes it.
        FlushGroup flushes;
        RunBlocks blocks;
        std::size_t waitingAtTheThird = 0;
        std::chrono::steady_clock::time_point converted;
        std::chrono::steady_clock::duration sinceConverted{};
        // The tasks run in order: the conversion, then the delay, then the check.
        const std::vector<FileTask> tasks = {
            {path,
             [&](ProgressSink& progress) {
                 ConvertOptions options;
                 options.flushLater = &flushes;
                 ConvertReportFile(path, progress, blocks, options);
                 // The time taken after the conversion lets the third task measure how long the
                 // conversion has been waiting.
                 converted = std::chrono::steady_clock::now();
                 return TaskOutcome(Outcome::Converted);
             }},
            {NATIVE_TEXT("slow"),
             [&](ProgressSink&) {
                 std::this_thread::sleep_for(c.nextTaskTakes);
                 return TaskOutcome(Outcome::Skipped);
             }},
            {NATIVE_TEXT("third"),
             [&](ProgressSink&) {
                 // Size() counts the conversions still waiting for the group's flush when the
                 // third task begins.
                 waitingAtTheThird = flushes.Size();
                 sinceConverted = std::chrono::steady_clock::now() - converted;
                 return TaskOutcome(Outcome::Skipped);
             }},
        };

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // RunFileTasks gets the group too, so it can flush after the tasks that run long and again
        // at the end of the batch.
        const int status = RunFileTasks(tasks, OutputStyle(), &flushes);
        // Standard output is read only to end its capture. The check rests on the group's size.
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(status, 0) << err;
        if (c.flushedBeforeTheThird) {
            EXPECT_EQ(waitingAtTheThird, 0u) << "the conversion still waited for its flush after a second";
        } else if (sinceConverted < std::chrono::seconds(1)) {  // a machine that slow flushes it, rightly
            EXPECT_EQ(waitingAtTheThird, 1u) << "the conversion was flushed alone, not with the files after it";
        }
        // Once RunFileTasks returns, no conversion may be waiting, whichever case ran.
        EXPECT_EQ(flushes.Size(), 0u) << "the batch ended with a conversion unflushed";
        EXPECT_TRUE(ReadBytes(folder.File(NATIVE_TEXT("R_OLD.AMB"))) == report);
    }
}
