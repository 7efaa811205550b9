// The Windows code-page paths. The ANSI code page is fixed for a process (under Wine it follows LC_ALL),
// so whole runs in other code pages happen in a child copy of this program started with another LC_ALL.
#ifdef _WIN32

#include "run/ConvertReportFile.h"
#include "ExpectedRecord.h"
#include "MemoryFiles.h"
#include "pipeline/MultiByteLineConverter.h"
#include "platform/MultiByteCodec.h"
#include "rules/RecordRules.h"
#include "RecordingSink.h"
#include "run/ReportSummary.h"
#include "TestFiles.h"
#include "run/VerifyReportFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

namespace {

std::wstring Decode(UINT codePage, const std::string& bytes)
{
    std::wstring text(bytes.size(), L'\0');
    const int units = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0],
                                          static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(units));
    return text;
}

std::string Encode(UINT codePage, const std::wstring& text)
{
    std::string bytes(text.size() * 4, '\0');
    const int count = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &bytes[0],
                                          static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(count));
    return bytes;
}

// The line as the run must treat it: decoded in one piece, rewritten in UTF-16 units, encoded again.
std::string ConvertedInOnePiece(UINT codePage, const std::string& line, bool isRecord)
{
    const std::wstring text = Decode(codePage, line);
    return Encode(codePage, isRecord ? ExpectedRecord(text, RecordLayout::Column195) : text) + "\r\n";
}

// Feeds the line in pieces of `pieceSize` bytes.
std::string ConvertedInPieces(UINT codePage, const std::string& line, bool isRecord, std::size_t pieceSize)
{
    MemoryOutput output;
    MultiByteLineConverter<MemoryOutput, MultiByteCodec> converter(MultiByteCodec(codePage), output,
                                                                   RecordLayout::Column195);
    converter.BeginLine(isRecord);
    for (std::size_t at = 0; at < line.size(); at += pieceSize)
        converter.Feed(line.data() + at, std::min(pieceSize, line.size() - at));
    converter.EndLine();
    return output.bytes;
}

const UINT ShiftJis = 932;
const std::string Nihon = "\x93\xFA\x96\x7B";  // two kanji, two bytes each
const std::string HalfWidthKa = "\xB6";        // one byte, one character

TEST(MultiByteLineConverter, CountsColumnsInCharactersOfCodePage932)
{
    // Nine kanji, then five more: the blanks fall after characters, not after bytes.
    std::string line;
    for (int i = 0; i < 7; ++i)
        line += Nihon;
    const std::string nineKanji = line.substr(0, 18);
    const std::string fiveKanji = line.substr(18, 10);
    EXPECT_EQ(ConvertedInPieces(ShiftJis, line, true, 1000),
              nineKanji + " " + fiveKanji + "  " + std::string(8, ' ') + "\r\n");
    EXPECT_EQ(ConvertedInPieces(ShiftJis, HalfWidthKa + "abc", true, 1000),
              HalfWidthKa + "abc" + std::string(11, ' ') + "\r\n");
    EXPECT_EQ(ConvertedInPieces(ShiftJis, line, false, 1000), line + "\r\n");  // header lines come back as they were
}

TEST(MultiByteLineConverter, PiecesNeverSplitACharacter)
{
    // A single-byte character first, so that many piece boundaries fall between a lead and a trail byte.
    std::string line = HalfWidthKa;
    while (line.size() < 200 * 1024)
        line += Nihon + "a";
    for (bool isRecord : {true, false}) {
        const std::string expected = ConvertedInOnePiece(ShiftJis, line, isRecord);
        for (std::size_t pieceSize : {1u, 3u, 4095u, 65536u, 300000u})
            ASSERT_EQ(ConvertedInPieces(ShiftJis, line, isRecord, pieceSize), expected) << "pieces of " << pieceSize;
    }
}

TEST(MultiByteLineConverter, Utf8AnsiCodePageKeepsSequencesWhole)
{
    // Windows can run with UTF-8 (65001) as its ANSI code page; it has no lead-byte table.
    const UINT utf8 = 65001;
    std::string line = "a";
    while (line.size() < 150 * 1024)
        line += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // two, three and four bytes
    for (bool isRecord : {true, false}) {
        const std::string expected = ConvertedInOnePiece(utf8, line, isRecord);
        for (std::size_t pieceSize : {1u, 2u, 4097u, 65536u})
            ASSERT_EQ(ConvertedInPieces(utf8, line, isRecord, pieceSize), expected) << "pieces of " << pieceSize;
    }
    EXPECT_EQ(ConvertedInPieces(utf8, line, false, 7), line + "\r\n");
}

TEST(MultiByteLineConverter, LeadByteAtTheEndOfALineIsDecodedAlone)
{
    MemoryOutput output;
    MultiByteLineConverter<MemoryOutput, MultiByteCodec> converter(MultiByteCodec(ShiftJis), output,
                                                                   RecordLayout::EndPadded);
    for (const std::string& line : {std::string("ab\x93"), std::string("cd")}) {
        converter.BeginLine(false);
        converter.Feed(line.data(), line.size());
        converter.EndLine();
    }
    EXPECT_EQ(output.bytes, Encode(ShiftJis, Decode(ShiftJis, "ab\x93")) + "\r\ncd\r\n");
}

// --- Whole runs in a child process with another ANSI code page ---

// Wine takes the ANSI code page from the Unix locale of a process, and a Windows child inherits its
// parent's Unix environment whatever its Windows environment says. So the child is started as a Unix
// command (Wine runs programs that are no Windows executables as such), with its own LC_ALL; it cannot be
// waited for as a Windows process, so it leaves its exit status in a file.
using WineUnixFileName = char*(__cdecl*)(const wchar_t*);

std::string UnixPath(WineUnixFileName toUnix, const std::wstring& path)
{
    char* unixPath = toUnix(path.c_str());
    const std::string result = unixPath ? unixPath : "";
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs this program's tests matching `filter` under Wine with LC_ALL=`locale`. Returns false with a reason
// when that cannot be done here (not under Wine); otherwise fills the child's exit status and output.
bool RunChildWithLocale(const std::string& filter, const std::string& locale, int& status, std::string& output,
                        std::string& reason)
{
    wchar_t wine[MAX_PATH] = {};
    const auto toUnix = reinterpret_cast<WineUnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix || GetEnvironmentVariableW(L"WINE", wine, MAX_PATH) == 0) {
        reason = "needs Wine and $WINE (tests/wine/session sets it) to start a copy under another locale";
        return false;
    }
    TempFolder folder;
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::string log = UnixPath(toUnix, folder.File(L"child.log"));
    const std::string done = UnixPath(toUnix, folder.File(L"child.status"));
    WriteBytes(folder.File(L"child.sh"), "JAROKONV_CHILD_LOCALE=" + locale + " LC_ALL=" + locale + " " +
                                             ShellQuoted(ToUtf8(wine)) + " " + ShellQuoted(UnixPath(toUnix, self)) +
                                             " --gtest_also_run_disabled_tests --gtest_filter=" + filter + " >" +
                                             ShellQuoted(log) + " 2>&1\necho $? >" + ShellQuoted(done + ".part") +
                                             " && mv " + ShellQuoted(done + ".part") + " " + ShellQuoted(done) + "\n");
    std::wstring commandLine = L"/bin/sh " + FromUtf8(UnixPath(toUnix, folder.File(L"child.sh")));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        reason = "cannot start /bin/sh from Wine";
        return false;
    }
    if (process.hThread)
        CloseHandle(process.hThread);
    if (process.hProcess)
        CloseHandle(process.hProcess);
    for (int waited = 0; !FileExists(folder.File(L"child.status")); waited += 100) {
        if (waited > 120000) {
            status = -1;
            output = "the child did not finish within two minutes";
            return true;
        }
        Sleep(100);
    }
    status = std::stoi(ReadBytes(folder.File(L"child.status")));
    // Indented, so that the child's summary lines are not taken for this program's own.
    output.clear();
    for (char c : "\n" + ReadBytes(folder.File(L"child.log")))
        output += c == '\n' ? std::string("\n  | ") : std::string(1, c);
    return true;
}

// The child's part: disabled in an ordinary run, started by name in the child, and skipped anywhere else.
bool IsChildFor(const wchar_t* locale)
{
    wchar_t value[64] = {};
    return GetEnvironmentVariableW(L"JAROKONV_CHILD_LOCALE", value, 64) > 0 && std::wstring(value) == locale;
}

bool IsChild() { return GetEnvironmentVariableW(L"JAROKONV_CHILD_LOCALE", nullptr, 0) > 0; }

std::string ConvertInThisProcess(const std::wstring& name, const std::string& input)
{
    TempFolder folder;
    const std::wstring report = folder.File(name);
    WriteBytes(report, input);
    RecordingSink sink;
    ConvertReportFile(report, sink);
    EXPECT_EQ(ReadBytes(BackupFileName(report)), input);
    return ReadBytes(report);
}

const std::string EightHeaderLines = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\n";

TEST(DISABLED_InChildProcess, Hungarian1250BytesComeBackByteForByte)
{
    if (!IsChildFor(L"hu_HU.UTF-8"))
        GTEST_SKIP() << "runs in a child process";
    ASSERT_EQ(GetACP(), 1250u);
    // Every byte above 0x7F, the five that code page 1250 leaves undefined (0x81 0x83 0x88 0x90 0x98) too.
    std::string highBytes;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        highBytes += static_cast<char>(byte);
    const std::string accented = "\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p";  // Árvíztűrő tükörfúrógép
    const std::string output = ConvertInThisProcess(
        L"HU.AMB", EightHeaderLines.substr(0, 28) + highBytes + "\r\n" + accented + "\r\n" + highBytes + "\r\n");
    EXPECT_EQ(output, EightHeaderLines.substr(0, 28) + highBytes + "\r\n" +
                          ExpectedRecord(accented, RecordLayout::EndPadded) + "\r\n" +
                          ExpectedRecord(highBytes, RecordLayout::EndPadded) + "\r\n");
}

TEST(DISABLED_InChildProcess, Japanese932CountsCharacters)
{
    if (!IsChildFor(L"ja_JP.UTF-8"))
        GTEST_SKIP() << "runs in a child process";
    ASSERT_EQ(GetACP(), 932u);
    std::string kanji;
    for (int i = 0; i < 7; ++i)
        kanji += Nihon;
    const std::string output = ConvertInThisProcess(L"JA.AM1", EightHeaderLines + kanji + "\r\n");
    EXPECT_EQ(output, EightHeaderLines + kanji.substr(0, 18) + " " + kanji.substr(18, 10) + "  " + std::string(8, ' ') +
                          "\r\n");

    // The summary counts the same columns: in bytes the record would be 39 long, its blanks elsewhere.
    TempFolder folder;
    const std::wstring converted = folder.File(L"JA.AM1");
    WriteBytes(converted, output);
    RecordingSink sink;
    RunBlocks blocks;
    const ReportSummary summary = SummarizeReportFile(converted, sink, blocks);
    EXPECT_EQ(summary.records, 1);
    EXPECT_EQ(summary.longestRecord, 14u + 11u);
    EXPECT_EQ(summary.convertedRecords, 1);
}

TEST(DISABLED_InChildProcess, Japanese932VerifiesInCharacters)
{
    if (!IsChildFor(L"ja_JP.UTF-8"))
        GTEST_SKIP() << "runs in a child process";
    ASSERT_EQ(GetACP(), 932u);
    std::string kanji;
    for (int i = 0; i < 7; ++i)
        kanji += Nihon;
    TempFolder folder;
    const std::wstring report = folder.File(L"JA.AM1");
    WriteBytes(report, EightHeaderLines + kanji + "\r\n" + HalfWidthKa + "abc\r\n");
    RecordingSink sink;
    RunBlocks blocks;
    ConvertReportFile(report, sink);
    const std::string converted = ReadBytes(report);
    EXPECT_TRUE(VerifyReportFile(report, sink, blocks).matches);

    // The same record with its blanks placed by bytes is not the conversion in this code page: the first
    // blank would follow the fifth kanji's first byte instead of the ninth kanji.
    const std::string secondRecord = converted.substr(converted.find("\r\n", EightHeaderLines.size()) + 2);
    const std::string byBytes =
        EightHeaderLines + ExpectedRecord(kanji, RecordLayout::Column195) + "\r\n" + secondRecord;
    WriteBytes(report, byBytes);
    const ComparisonResult check = VerifyReportFile(report, sink, blocks);
    EXPECT_FALSE(check.matches);
    EXPECT_EQ(check.firstDifference, EightHeaderLines.size() + 9);
    EXPECT_EQ(check.line, 9u);
}

TEST(AnsiCodePage, WholeRunsInCodePages1250And932)
{
    if (IsChild())
        GTEST_SKIP() << "the child process does not start children";
    const struct {
        const char* locale;
        const char* test;
    } children[] = {
        {"hu_HU.UTF-8", "DISABLED_InChildProcess.Hungarian1250BytesComeBackByteForByte"},
        {"ja_JP.UTF-8", "DISABLED_InChildProcess.Japanese932CountsCharacters"},
        {"ja_JP.UTF-8", "DISABLED_InChildProcess.Japanese932VerifiesInCharacters"},
    };
    for (const auto& child : children) {
        int status = -1;
        std::string output;
        std::string reason;
        if (!RunChildWithLocale(child.test, child.locale, status, output, reason))
            GTEST_SKIP() << reason;
        EXPECT_EQ(status, 0) << output;
        // Ran, and was not skipped: the child saw its locale.
        EXPECT_NE(output.find("[       OK ] " + std::string(child.test)), std::string::npos) << output;
    }
}

}  // namespace

#endif
