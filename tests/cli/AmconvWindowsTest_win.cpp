// End-to-end tests of what amconv does on Windows alone: names Windows would change, devices and pipes, names
// that are not the file's own (a short 8.3 name, as a batch file's %~s1 gives it, or another letter case), a
// reader that keeps others from moving the file it reads, the wildcards it expands itself, and the code page
// of text redirected into a file.

#include "AmconvRun.h"
#include "ReferenceConversion.h"
#include "TestFiles.h"
#include "base/PathSeparators.h"
#include "rules/RecordRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace {

// Names that Windows would open as other files, and devices, are refused before anything changes.
TEST(Amconv, NamesWindowsChangesAndDevicesAreRefused)
{
    TempFolder folder;
    CreateFolder(PathIn(folder, "reports"));
    WriteBytes(PathIn(folder, "reports/A.AMB"), "h1\r\n");

    // Not report names either: --force takes them to where Windows refuses them.
    const ProgramResult changed = RunAmconv({"--force", "reports/A.AMB.", "reports/A.AMB "}, folder);

    EXPECT_EQ(changed.exitStatus, 1);
    EXPECT_EQ(changed.standardOutput, "");
    const std::string dropped =
        ": I/O error 123. The name is not valid: Windows drops dots and blanks at the end "
        "of a name, and some characters cannot stand in one; or it names no drive." +
        NewLine;
    EXPECT_EQ(changed.standardError,
              "amconv: reports/A.AMB." + dropped + "amconv: reports/A.AMB " + dropped + "amconv: 2 failed" + NewLine);
    // A device's name, in any folder and with any extension, is no file: refused as one (a console is not
    // a drive that went away).
    for (const char* device : {"NUL", "CON", "reports/CON", "reports/CON.AMB", "COM1"}) {
        const ProgramResult refused = RunAmconv({"-n", "reports/A.AMB", device}, folder);
        EXPECT_EQ(refused.exitStatus, 1) << device;
        EXPECT_EQ(refused.standardOutput, "") << device;
        EXPECT_EQ(refused.standardError,
                  "amconv: reports/A.AMB -> " + std::string(device) + ": File access denied. " + AccessDeniedHint + NewLine)
            << device;
    }
    EXPECT_EQ(FolderContents(PathIn(folder, "reports")), std::vector<NativeString>{L"A.AMB"});
    EXPECT_EQ(ReadBytes(PathIn(folder, "reports/A.AMB")), "h1\r\n");
}

// Every line names a device as the user gave it, whichever mode met it: not as the name the system found for
// it ("CON.AMB" is the console, "COM1:" the port).
TEST(Amconv, DeviceNamesAreRefusedUnderTheNameGiven)
{
    TempFolder folder;
    CreateFolder(PathIn(folder, "reports"));
    for (const char* device : {"CON.AMB", "reports/CON.AMB", "nul.amb", "COM1:", "COM1.AM1", "\\\\.\\COM1",
                               "//./COM1", "\\\\.\\C:"}) {
        for (const char* mode : {"--force", "--info", "--verify", "--restore"}) {
            const ProgramResult refused = RunAmconv({mode, device}, folder);
            EXPECT_EQ(refused.exitStatus, 1) << mode << " " << device;
            EXPECT_EQ(refused.standardOutput, "") << mode << " " << device;
            // The name as given, then the window's message; the hint after it is the one every 5 gets.
            const std::string line = "amconv: " + std::string(device) + ": File access denied. ";
            EXPECT_EQ(refused.standardError.substr(0, line.size()), line) << mode;
        }
    }
    EXPECT_EQ(FolderContents(PathIn(folder, "reports")), std::vector<NativeString>{});
}

// A named pipe's server waiting for its client: whether one connected (and maybe left again) since.
class PipeServer {
public:
    explicit PipeServer(const std::wstring& name)
        : pipe_(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT,
                                 1, 4096, 4096, 0, nullptr)),
          connected_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        waiting_.hEvent = connected_;
        if (pipe_ != INVALID_HANDLE_VALUE && !ConnectNamedPipe(pipe_, &waiting_))
            listening_ = GetLastError() == ERROR_IO_PENDING;
    }
    ~PipeServer()
    {
        if (pipe_ != INVALID_HANDLE_VALUE) {
            CancelIo(pipe_);
            CloseHandle(pipe_);
        }
        CloseHandle(connected_);
    }
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    bool Listening() const { return listening_; }
    bool ClientCame() const { return WaitForSingleObject(connected_, 0) == WAIT_OBJECT_0; }

private:
    HANDLE pipe_;
    HANDLE connected_;
    OVERLAPPED waiting_ = {};
    bool listening_ = false;
};

// A pipe is refused from its name: a server waiting on it never sees amconv connect, in any mode and however
// the name is written.
TEST(Amconv, PipeIsRefusedBeforeAnythingOpensIt)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "A.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));
    const std::wstring pipeName = L"jarokonv-test-" + std::to_wstring(GetCurrentProcessId()) + L".AMB";
    const std::string pipe = ToUtf8(pipeName);
    const std::vector<std::vector<std::string>> runs = {
        {"\\\\.\\pipe\\" + pipe},
        {"//./pipe/" + pipe},
        {"\\\\?\\pipe\\" + pipe},
        {"\\\\?\\GLOBALROOT\\Device\\NamedPipe\\" + pipe},
        {"\\\\localhost\\pipe\\" + pipe},
        {"--force", "--follow-symlinks", "\\\\.\\pipe\\" + pipe},
        {"--info", "\\\\.\\pipe\\" + pipe},
        {"--verify", "\\\\.\\pipe\\" + pipe},
        {"--restore", "\\\\.\\pipe\\" + pipe},
        {"--info", "\\\\.\\pipe\\*.AMB"},
        {"-n", "\\\\.\\pipe\\" + pipe, "B.AMB"},
        {"-n", "A.AMB", "\\\\.\\pipe\\" + pipe},
    };
    for (const std::vector<std::string>& arguments : runs) {
        const PipeServer server(L"\\\\.\\pipe\\" + pipeName);
        ASSERT_TRUE(server.Listening());
        const ProgramResult refused = RunAmconv(arguments, folder);
        const std::string given = arguments.back();
        EXPECT_EQ(refused.exitStatus, 1) << given;
        EXPECT_NE(refused.standardError.find(": File access denied. "), std::string::npos)
            << refused.standardError;
        EXPECT_FALSE(server.ClientCame()) << "amconv connected to the pipe as " << given;
    }
    EXPECT_EQ(FolderContents(folder.Path()), (std::vector<NativeString>{L"A.AMB", L"stderr.capture", L"stdout.capture"}));
}

// The name guard and the backup rule count the same characters: one beyond the 16-bit range (two UTF-16
// units) is one character of the extension.
TEST(Amconv, CharacterBeyondTheSixteenBitRangeCountsAsOne)
{
    TempFolder folder;
    const std::string original = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string name = "x.AM\xF0\x9F\x98\x80";
    WriteBytes(PathIn(folder, name), original);

    const ProgramResult converted = RunAmconv({name}, folder);

    EXPECT_EQ(converted.exitStatus, 0) << converted.standardError;
    EXPECT_EQ(converted.standardOutput, "Converted: " + name + NewLine);
    EXPECT_EQ(ReadBytes(PathIn(folder, "x_OLD.AM\xF0\x9F\x98\x80")), original);
    EXPECT_TRUE(ReadBytes(PathIn(folder, name)) == ReferenceConversion(original, RecordLayout::Column195));
}

// The console's output code page as a test sets it, put back at the end.
class ConsoleOutputCodePage {
public:
    explicit ConsoleOutputCodePage(UINT codePage) : previous_(GetConsoleOutputCP()) { SetConsoleOutputCP(codePage); }
    ~ConsoleOutputCodePage() { SetConsoleOutputCP(previous_); }
    ConsoleOutputCodePage(const ConsoleOutputCodePage&) = delete;
    ConsoleOutputCodePage& operator=(const ConsoleOutputCodePage&) = delete;

private:
    UINT previous_;
};

std::wstring Decoded(const std::string& bytes, UINT codePage)
{
    if (bytes.empty())
        return std::wstring();
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], length);
    return text;
}

// Redirected into a file, lines come in the console's output code page, as cmd's own commands write them (a
// Hungarian console's 852, 1250 after chcp, UTF-8 after chcp 65001), so that type and findstr show them
// right; --json stays UTF-8 for the scripts that read it.
TEST(Amconv, RedirectedLinesFollowTheConsolesCodePageAndJsonStaysUtf8)
{
    TempFolder folder;
    const std::string name = "\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91.AMB";  // árvíztűrő.AMB
    WriteBytes(PathIn(folder, name), ReadBytes(SampleFile("MINTA01.AMB")));
    const std::vector<std::string> lines = {"--lang=hu", "--info", name, "hi\xC3\xA1nyz\xC3\xB3.AMB"};
    const std::vector<std::string> json = {"--lang=hu", "--json", "--info", name};

    const ProgramResult utf8 = RunAmconv(lines, folder);
    const std::wstring shown = Decoded(utf8.standardOutput, CP_UTF8);
    const std::wstring failure = Decoded(utf8.standardError, CP_UTF8);
    ASSERT_NE(shown.find(L"\u00e1rv\u00edzt\u0171r\u0151.AMB: "), std::wstring::npos) << utf8.standardOutput;
    ASSERT_NE(failure.find(L"hi\u00e1nyz\u00f3.AMB: "), std::wstring::npos) << utf8.standardError;
    const std::string utf8Json = RunAmconv(json, folder).standardOutput;
    ASSERT_NE(utf8Json.find(name), std::string::npos) << utf8Json;

    for (const UINT codePage : {852u, 1250u}) {
        const ConsoleOutputCodePage console(codePage);
        ASSERT_EQ(GetConsoleOutputCP(), codePage);
        const ProgramResult inCodePage = RunAmconv(lines, folder);
        EXPECT_EQ(inCodePage.exitStatus, 1);
        EXPECT_TRUE(Decoded(inCodePage.standardOutput, codePage) == shown) << codePage << ": " << inCodePage.standardOutput;
        EXPECT_TRUE(Decoded(inCodePage.standardError, codePage) == failure) << codePage << ": " << inCodePage.standardError;
        EXPECT_EQ(RunAmconv(json, folder).standardOutput, utf8Json) << codePage;
    }
}

// cmd.exe and PowerShell leave wildcards to the program.
TEST(Amconv, WindowsExpandsWildcardsInTheLastPartSortedByName)
{
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    for (const char* name : {"b.AMB", "A.AMB", "C.AMB", "x.AMBX", "AB.AM1", "D.AM1"})
        WriteBytes(PathIn(folder, name), sample);
    CreateFolder(PathIn(folder, "F.AMB"));  // a folder is never a match

    const ProgramResult ambs = RunAmconv({"*.AMB"}, folder);
    EXPECT_EQ(ambs.exitStatus, 0) << ambs.standardError;
    EXPECT_EQ(ambs.standardOutput,
              "Converted: A.AMB" + NewLine + "Converted: b.AMB" + NewLine + "Converted: C.AMB" + NewLine);
    EXPECT_EQ(ambs.standardError, "amconv: 3 converted" + NewLine);
    EXPECT_EQ(ReadBytes(PathIn(folder, "x.AMBX")), sample);

    const ProgramResult single = RunAmconv({"?.AM1"}, folder);
    EXPECT_EQ(single.exitStatus, 0) << single.standardError;
    EXPECT_EQ(single.standardOutput, "Converted: D.AM1" + NewLine);
    EXPECT_EQ(ReadBytes(PathIn(folder, "AB.AM1")), sample);

    // The folder part is kept; the second run meets the backups and the converted files and skips them all.
    const std::string reports = ToUtf8(folder.Path()) + "\\";
    const ProgramResult again = RunAmconv({reports + "*.AMB"}, folder);
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(again.standardOutput, "");
    const std::string converted = ": skipped: converted already; use --force to convert it" + NewLine;
    const std::string backup = ": skipped: a backup; use --force to convert it" + NewLine;
    EXPECT_EQ(again.standardError, "amconv: " + reports + "A.AMB" + converted + "amconv: " + reports + "A_OLD.AMB" +
                                       backup + "amconv: " + reports + "b.AMB" + converted + "amconv: " + reports +
                                       "b_OLD.AMB" + backup + "amconv: " + reports + "C.AMB" + converted +
                                       "amconv: " + reports + "C_OLD.AMB" + backup + "amconv: 6 skipped" + NewLine);
}

TEST(Amconv, WindowsRefusesAPatternThatMatchesNothingAndNeverExpandsNewFilePairs)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "A.AMB"), "header\r\n");

    const ProgramResult unmatched = RunAmconv({"*.AMX", "--info", "A.AMB"}, folder);
    EXPECT_EQ(unmatched.exitStatus, 1);
    EXPECT_EQ(unmatched.standardOutput, "A.AMB: 1 header line, 0 records, blanks at the end, cannot tell" + NewLine);
    EXPECT_EQ(unmatched.standardError,
              "amconv: *.AMX: No file matches this pattern." + NewLine + "amconv: 1 described, 1 failed" + NewLine);

    const ProgramResult pairs = RunAmconv({"-n", "?.AMB", "B.AMB"}, folder);
    EXPECT_EQ(pairs.exitStatus, 1);
    EXPECT_EQ(pairs.standardOutput, "");
    EXPECT_EQ(pairs.standardError.rfind("amconv: ?.AMB -> B.AMB: ", 0), 0u) << pairs.standardError;
    EXPECT_FALSE(FileExists(PathIn(folder, "B.AMB"))) << "a pattern after -n was expanded";
    EXPECT_EQ(ReadBytes(PathIn(folder, "A.AMB")), "header\r\n");
}

std::string ShortNameOf(const NativeString& path)
{
    wchar_t shortPath[MAX_PATH];
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    const std::wstring name = NameAfterLastSeparator(std::wstring(shortPath, length));
    return std::string(name.begin(), name.end());  // a short name is ASCII
}

TEST(Amconv, NameThatIsNotTheFilesOwnConvertsTheFileUnderItsOwnName)
{
    const std::string original = ReadBytes(SampleFile("MINTA01.AMB"));
    for (const bool shortName : {true, false}) {
        TempFolder folder;
        CreateFolder(PathIn(folder, "reports"));
        const NativeString report = PathIn(folder, "reports/ReportFile2024.AMB");
        WriteBytes(report, original);
        const std::string given = shortName ? ShortNameOf(report) : "reportfile2024.amb";
        ASSERT_FALSE(given.empty());
        ASSERT_NE(given, "ReportFile2024.AMB");

        const ProgramResult converted = RunAmconv({"reports/" + given}, folder);

        EXPECT_EQ(converted.exitStatus, 0) << given << ": " << converted.standardError;
        EXPECT_EQ(converted.standardOutput, "Converted: reports/ReportFile2024.AMB" + NewLine) << given;
        EXPECT_EQ(FolderContents(PathIn(folder, "reports")),
                  (std::vector<NativeString>{L"ReportFile2024.AMB", L"ReportFile2024_OLD.AMB"}))
            << given;
        EXPECT_EQ(ReadBytes(PathIn(folder, "reports/ReportFile2024_OLD.AMB")), original) << given;
        EXPECT_TRUE(ReadBytes(report) == ReferenceConversion(original, RecordLayout::EndPadded)) << given;

        // The backup by its short name (or another case) is still a backup, and the pair is verified and
        // restored by the name given as by the file's own.
        const std::string givenBackup =
            shortName ? ShortNameOf(PathIn(folder, "reports/ReportFile2024_OLD.AMB")) : "reportfile2024_old.amb";
        ASSERT_FALSE(givenBackup.empty());
        const ProgramResult again = RunAmconv({"reports/" + givenBackup}, folder);
        EXPECT_EQ(again.exitStatus, 0) << givenBackup;
        EXPECT_EQ(again.standardError,
                  "amconv: reports/ReportFile2024_OLD.AMB: skipped: a backup; use --force to convert it" + NewLine)
            << givenBackup;
        const ProgramResult verified = RunAmconv({"--verify", "reports/" + given}, folder);
        EXPECT_EQ(verified.exitStatus, 0) << given << ": " << verified.standardError;
        EXPECT_EQ(verified.standardOutput,
                  "reports/ReportFile2024.AMB: matches its backup reports/ReportFile2024_OLD.AMB" + NewLine)
            << given;
        const ProgramResult restored = RunAmconv({"--restore", "reports/" + given}, folder);
        EXPECT_EQ(restored.exitStatus, 0) << given << ": " << restored.standardError;
        EXPECT_EQ(restored.standardOutput, "Restored: reports/ReportFile2024.AMB" + NewLine) << given;
        EXPECT_EQ(FolderContents(PathIn(folder, "reports")), std::vector<NativeString>{L"ReportFile2024.AMB"}) << given;
        EXPECT_EQ(ReadBytes(report), original) << given;
    }
}

// A reader that shares reading but not deletion keeps the report from being renamed; it writes nothing, and
// the line must not say it does.
TEST(Amconv, ReaderThatKeepsTheFileFromBeingMovedIsNotCalledAWriter)
{
    TempFolder folder;
    const std::string original = ReadBytes(SampleFile("MINTA01.AMB"));
    CreateFolder(PathIn(folder, "reports"));
    const NativeString report = PathIn(folder, "reports/R.AMB");
    WriteBytes(report, original);
    const HANDLE reader = CreateFileW(report.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);

    const ProgramResult refused = RunAmconv({"reports/R.AMB"}, folder);
    CloseHandle(reader);

    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.standardError,
              "amconv: reports/R.AMB: I/O error 32. Another program has the file open (for writing, or without letting "
              "it be moved), or changed it: wait until it is closed." +
                  NewLine);
    EXPECT_EQ(FolderContents(PathIn(folder, "reports")), std::vector<NativeString>{L"R.AMB"});
    EXPECT_EQ(ReadBytes(report), original);
}

}  // namespace
