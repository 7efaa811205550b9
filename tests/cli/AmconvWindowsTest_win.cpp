// End-to-end tests of what amconv does on Windows alone: names Windows would change, devices, names that are
// not the file's own (a short 8.3 name, as a batch file's %~s1 gives it, or another letter case), a reader
// that keeps others from moving the file it reads, and the wildcards it expands itself.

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
