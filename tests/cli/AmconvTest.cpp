// End-to-end tests of the amconv program: it is started as a separate process on real files.

#include "rules/RecordRules.h"
#include "ReferenceConversion.h"
#include "ReportFixtures.h"
#include "AmconvRun.h"
#include "RunProgram.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#ifdef _WIN32
#include <windows.h>
#else
#include "OtherParties.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// One sample run through the in-place conversion: the name the sample is copied under, the backup
// name the run must leave beside it, and the record layout that ReferenceConversion uses to build
// the expected bytes.
struct SampleCase {
    const char* name;
    const char* backupName;
    // Its name also names each instance of the parameterized test.
    RecordLayout layout;
};

// Parameterized fixture with no state of its own; each instance reads its SampleCase through
// GetParam.
class AmconvSample : public testing::TestWithParam<SampleCase> {};

TEST_P(AmconvSample, ConvertsInPlaceAndKeepsTheOriginalAsBackup)
{
    const SampleCase sample = GetParam();
    // A fresh TempFolder per instance keeps the runs apart, and the run changes a copy of the
    // sample rather than the sample itself.
    TempFolder folder;
    const std::string original = ReadBytes(SampleFile(sample.name));
    WriteBytes(PathIn(folder, sample.name), original);

    const ProgramResult result = RunAmconv({Argument(folder, sample.name)}, folder);

    EXPECT_EQ(result.exitStatus, 0);
    // The result line must repeat the name exactly as it was given on the command line.
    EXPECT_EQ(result.standardOutput, "Converted: " + Argument(folder, sample.name) + NewLine);
    EXPECT_EQ(result.standardError, "");
    // The backup must hold the input byte for byte, so the original can always be recovered from
    // it.
    EXPECT_EQ(ReadBytes(PathIn(folder, sample.backupName)), original);
    const std::string converted = ReadBytes(PathIn(folder, sample.name));
    // Each record grows by 11 bytes and the 8 header lines stay as they are. For MINTA01.AMB, 308
    // line feeds mean 300 records, so the file grows by 3300 bytes, which matches the 254 and 265
    // characters that --info reports before and after.
    EXPECT_EQ(converted.size(), original.size() + 11 * (std::count(original.begin(), original.end(), '\n') - 8));
    // Comparing with == inside EXPECT_TRUE keeps gtest from printing two whole reports on a
    // mismatch; the streamed text names the sample instead.
    EXPECT_TRUE(converted == ReferenceConversion(original, sample.layout))
        << "the converted " << sample.name << " differs from the expected bytes";
}

// Two instances, one for each layout. The name generator returns the layout's name, so the
// instance names show the layout instead of an index.
INSTANTIATE_TEST_SUITE_P(Samples, AmconvSample,
                         testing::Values(SampleCase{"MINTA01.AMB", "MINTA01_OLD.AMB", RecordLayout::EndPadded},
                                         SampleCase{"MINTA01.AM1", "MINTA01_OLD.AM1", RecordLayout::Column195}),
                         [](const testing::TestParamInfo<SampleCase>& info) { return info.param.layout.name; });

// The accented name must reach the file system unchanged, and the backup must keep every accent,
// with _OLD placed before the extension.
TEST(Amconv, NamesTheFileWithItsAccentsAsGiven)
{
    TempFolder folder;
    const std::string name = "ÁRVÍZTŰRŐ tükörfúrógép ŐÜÖ.AMB";
    WriteBytes(PathIn(folder, name), ReadBytes(SampleFile("MINTA01.AMB")));

    const ProgramResult result = RunAmconv({Argument(folder, name)}, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "Converted: " + Argument(folder, name) + NewLine);
    EXPECT_TRUE(FileExists(PathIn(folder, "ÁRVÍZTŰRŐ tükörfúrógép ŐÜÖ_OLD.AMB")));
}

TEST(Amconv, ReportsFailedFilesAndGoesOnWithTheOthers)
{
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AM1"));
    // first.AMB holds the .AM1 sample's bytes but is later expected as an EndPadded conversion:
    // the layout follows the file's extension, not its content.
    WriteBytes(PathIn(folder, "first.AMB"), sample);
    // taken.AM1 already has a backup, which makes the run refuse it with I/O error 183. Both of
    // its files must keep their bytes.
    WriteBytes(PathIn(folder, "taken.AM1"), "report\r\n");
    WriteBytes(PathIn(folder, "taken_OLD.AM1"), "earlier backup\r\n");
    WriteBytes(PathIn(folder, "last.AM1"), sample);
    // missing.AMB is never written, so it fails as not found and no backup may appear for it.
    const std::string missing = Argument(folder, "missing.AMB");
    const std::string taken = Argument(folder, "taken.AM1");

    const ProgramResult result =
        RunAmconv({Argument(folder, "first.AMB"), missing, taken, Argument(folder, "last.AM1")}, folder);

    // Exit status 1 means at least one file failed, even though the files around it were
    // converted. Failures go to standard error in argument order, followed by the summary line.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Converted: " + Argument(folder, "first.AMB") + NewLine +
                                         "Converted: " + Argument(folder, "last.AM1") + NewLine);
    EXPECT_EQ(result.standardError, "amconv: " + missing + ": The specified file was not found." + NewLine +
                                        "amconv: " + taken +
                                        ": I/O error 183. The backup exists already: the file was probably "
                                        "converted before." +
                                        NewLine + "amconv: 2 converted, 2 failed" + NewLine);
    // The failure in the middle stopped neither file around it, and changed nothing of its own.
    EXPECT_TRUE(ReadBytes(PathIn(folder, "first.AMB")) == ReferenceConversion(sample, RecordLayout::EndPadded));
    EXPECT_TRUE(ReadBytes(PathIn(folder, "last.AM1")) == ReferenceConversion(sample, RecordLayout::Column195));
    EXPECT_EQ(ReadBytes(PathIn(folder, "taken.AM1")), "report\r\n");
    EXPECT_EQ(ReadBytes(PathIn(folder, "taken_OLD.AM1")), "earlier backup\r\n");
    EXPECT_FALSE(FileExists(PathIn(folder, "missing.AMB")));
    EXPECT_FALSE(FileExists(PathIn(folder, "missing_OLD.AMB")));
}

// Each list must be refused as a whole: no arguments, "--" alone, unknown or malformed options, an
// option placed after a file, a -n or --new-file list whose names do not form pairs, and the
// option combinations shown here.
TEST(Amconv, UsageErrorsExitWithTwoAndConvertNothing)
{
    // Examples of refused combinations: --info, --verify, --restore and -n with one another;
    // --force or --allow-chown with --info or -n; --quiet with --info or --json; --verify with
    // --allow-chown or with no file; --lang with or without a value.
    const std::vector<std::vector<std::string>> usageErrors = {
        {},
        {"--"},
        {"-x", "report.AMB"},
        {"report.AMB", "--verbose"},
        {"--help=all"},
        {"-n", "report.AMB"},
        {"--new-file", "report.AMB", "a.AMB", "b.AMB"},
        {"--info", "-n", "report.AMB", "copy.AMB"},
        {"--force", "--info", "report.AMB"},
        {"-n", "report.AMB", "copy.AMB", "--force"},
        {"--verify", "--restore", "report.AMB"},
        {"--restore", "-n", "report.AMB", "copy.AMB"},
        {"--verify"},
        {"--allow-chown", "--info", "report.AMB"},
        {"-n", "report.AMB", "copy.AMB", "--allow-chown"},
        {"--verify", "--allow-chown", "report.AMB"},
        {"--quiet", "--info", "report.AMB"},
        {"--quiet", "--json", "report.AMB"},
        {"--lang=de", "report.AMB"},
        {"--lang", "report.AMB"},
    };
    // Each list gets its own folder, and report.AMB is present in it. A run that wrongly went
    // ahead would show up as a changed report or a new backup.
    for (const auto& arguments : usageErrors) {
        TempFolder folder;
        WriteBytes(PathIn(folder, "report.AMB"), "header\r\n");
        // shown quotes each argument for the trace, so a failure names its list. For example,
        // {"-x", "report.AMB"} gives "amconv '-x' 'report.AMB'".
        std::string shown;
        for (const std::string& argument : arguments) {
            shown += " '" + argument + "'";
        }
        SCOPED_TRACE("amconv" + shown);

        const ProgramResult result = RunAmconv(arguments, folder);

        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardOutput, "");
        // rfind with position 0 can only match at the start, so this checks that the message
        // begins with the program's prefix.
        EXPECT_EQ(result.standardError.rfind("amconv: ", 0), 0u) << result.standardError;
        // Every usage message must point the user to --help.
        EXPECT_NE(result.standardError.find("--help"), std::string::npos) << result.standardError;
        EXPECT_EQ(ReadBytes(PathIn(folder, "report.AMB")), "header\r\n");
        EXPECT_FALSE(FileExists(PathIn(folder, "report_OLD.AMB")));
    }
}

TEST(Amconv, DoubleDashMakesEveryLaterArgumentAFile)
{
    TempFolder folder;
    // After "--", names that look like options are plain files. Their backups keep the leading
    // dashes, as in --help_OLD.AMB.
    WriteBytes(PathIn(folder, "--help.AMB"), "header\r\n");
    WriteBytes(PathIn(folder, "-x.AM1"), "header\r\n");

    const ProgramResult result = RunAmconv({"--", "--help.AMB", "-x.AM1"}, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "Converted: --help.AMB" + NewLine + "Converted: -x.AM1" + NewLine);
    EXPECT_TRUE(FileExists(PathIn(folder, "--help_OLD.AMB")));
    EXPECT_TRUE(FileExists(PathIn(folder, "-x_OLD.AM1")));
}

// Where line `number` (1-based) of a CR LF text starts.
std::size_t StartOfLine(const std::string& text, int number)
{
    std::size_t start = 0;
    for (int line = 1; line < number; ++line) {
        start = text.find("\r\n", start) + 2;
    }
    return start;
}

// One file for --info: the name it is written under, its whole content, and the description
// expected after "name: ".
struct InfoCase {
    const char* name;
    // A std::string rather than a pointer, so the content can hold NUL bytes and 0x1A and can be
    // built from the samples.
    std::string bytes;
    const char* description;  // what --info prints after the name
};

TEST(Amconv, InfoDescribesEachFileAndChangesNothing)
{
    // The raw samples and the EndPadded conversion of MINTA01.AMB are the sources for most of the
    // cases below.
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string am1 = ReadBytes(SampleFile("MINTA01.AM1"));
    const std::string convertedAmb = ReferenceConversion(amb, RecordLayout::EndPadded);
    // The first 150 records converted, the other 150 not: a run that stopped halfway, put together by hand.
    const std::string halfConverted =
        convertedAmb.substr(0, StartOfLine(convertedAmb, 159)) + amb.substr(StartOfLine(amb, 159));
    // Replacing every CR LF with LF leaves 288 bare line feeds (8 header lines and 280 records),
    // the count the description reports.
    const std::string lineFeedsOnly = std::regex_replace(am1, std::regex("\r\n"), "\n");
    // Exactly eight header lines, so the next line written after them is the first record.
    const std::string eightHeaderLines = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\n";
    // The literal "\x1A" is kept apart from the next letter: a hex escape takes every following
    // hex digit, so "\x1Ac" would not be 0x1A followed by 'c'.
    const std::vector<InfoCase> cases = {
        {"MINTA01.AMB", amb, "8 header lines, 300 records (254 characters), blanks at the end, not converted"},
        {"converted.AMB", convertedAmb,
         "8 header lines, 300 records (265 characters), blanks at the end, looks converted"},
        {"converted.AM1", ReferenceConversion(am1, RecordLayout::Column195),
         "8 header lines, 280 records (265 characters), blanks before column 195, looks converted"},
        {"half.AMB", halfConverted,
         "8 header lines, 300 records (254 to 265 characters), blanks at the end, partly converted (150 of 300 "
         "records)"},
        {"lf.AM1", lineFeedsOnly,
         "8 header lines, 280 records (254 characters), blanks before column 195, not converted, 288 LF line "
         "breaks"},
        {"endmark.AMB",
         amb + "\x1A"
               "old tail\r\n",
         "8 header lines, 300 records (254 characters), blanks at the end, not converted, end mark at byte 77110"},
        {"header.AMB", "h1\r\nh2\r\nh3",
         "3 header lines, 0 records, blanks at the end, cannot tell, no line break "
         "at the end"},
        {"one.AM1", "only line\n", "1 header line, 0 records, blanks before column 195, cannot tell, 1 LF line break"},
        {"empty.AMB", "", "0 header lines, 0 records, blanks at the end, cannot tell"},
        {"tiny.AMB", eightHeaderLines + "x\r\n",
         "8 header lines, 1 record (1 character), blanks at the end, not "
         "converted"},
        {"odd.AM1",
         eightHeaderLines + "a\rb\x1A"
                            "c",
         "8 header lines, 2 records (1 to 2 characters), blanks before column 195, not converted, 1 lone CR, 1 end "
         "mark read as a line break, no line break at the end"},
    };
    TempFolder folder;
    // The files go into a subfolder so that its listing holds the reports alone.
    CreateFolder(PathIn(folder, "reports"));
    std::vector<std::string> arguments = {"--info"};
    std::vector<std::string> expectedLines;
    std::vector<NativeString> names;
    // Each case adds its name to the command line and its expected line to the list, in the same
    // order, because --info prints one line per file in argument order.
    for (const InfoCase& c : cases) {
        WriteBytes(PathIn(folder, "reports/" + std::string(c.name)), c.bytes);
        arguments.push_back("reports/" + std::string(c.name));
        expectedLines.push_back("reports/" + std::string(c.name) + ": " + c.description);
        // Names are kept in native form so they can be compared with FolderContents.
        names.push_back(FromUtf8(c.name));
    }

    const ProgramResult result = RunAmconv(arguments, folder);

    EXPECT_EQ(result.exitStatus, 0);
    // The summary counts every described file, here all 11 cases.
    EXPECT_EQ(result.standardError, "amconv: " + std::to_string(cases.size()) + " described" + NewLine);
    EXPECT_EQ(OutputLines(result.standardOutput), expectedLines);
    // Sorted before comparing with the folder's listing; any extra or missing name means --info
    // renamed or created a file.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FolderContents(PathIn(folder, "reports")), names) << "a file was renamed or created";
    // Every file must keep its bytes, including those with an end mark, a lone CR or no final line
    // break.
    for (const InfoCase& c : cases) {
        EXPECT_TRUE(ReadBytes(PathIn(folder, "reports/" + std::string(c.name))) == c.bytes) << c.name << " was changed";
    }
}

TEST(Amconv, InfoReportsAFileItCannotReadAsAConversionDoesAndGoesOn)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "R.AMB"), "h1\r\n");

    // The unreadable file comes first, so the run must go on past it and still describe R.AMB.
    const ProgramResult result = RunAmconv({"--info", "missing.AMB", "R.AMB"}, folder);

    // A single failure sets exit status 1, and the summary counts described and failed files
    // separately.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "R.AMB: 1 header line, 0 records, blanks at the end, cannot tell" + NewLine);
    EXPECT_EQ(result.standardError, "amconv: missing.AMB: The specified file was not found." + NewLine +
                                        "amconv: 1 described, 1 failed" + NewLine);
}

TEST(Amconv, NewFileIsTheInPlaceConversionAndTheInputStaysAsItWas)
{
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string am1 = ReadBytes(SampleFile("MINTA01.AM1"));
    TempFolder inPlace;
    WriteBytes(PathIn(inPlace, "A.AMB"), amb);
    WriteBytes(PathIn(inPlace, "B.AM1"), am1);
    // A separate in-place run produces the reference bytes that each new file must equal.
    ASSERT_EQ(RunAmconv({"A.AMB", "B.AM1"}, inPlace).exitStatus, 0);
    TempFolder folder;
    CreateFolder(PathIn(folder, "reports"));
    WriteBytes(PathIn(folder, "reports/A.AMB"), amb);
    WriteBytes(PathIn(folder, "reports/B.AM1"), am1);

    // The layout follows the input's name: B2.AMB gets the records of an .AM1 file.
    const ProgramResult result =
        RunAmconv({"-n", "reports/A.AMB", "reports/A2.AMB", "--new-file", "reports/B.AM1", "reports/B2.AMB"}, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "Converted: reports/A.AMB -> reports/A2.AMB" + NewLine +
                                         "Converted: reports/B.AM1 -> reports/B2.AMB" + NewLine);
    EXPECT_EQ(result.standardError, "amconv: 2 converted" + NewLine);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "reports/A2.AMB")) == ReadBytes(PathIn(inPlace, "A.AMB")));
    EXPECT_TRUE(ReadBytes(PathIn(folder, "reports/B2.AMB")) == ReadBytes(PathIn(inPlace, "B.AM1")));
    // With -n the input keeps its bytes and no backup is made beside it.
    EXPECT_TRUE(ReadBytes(PathIn(folder, "reports/A.AMB")) == amb);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "reports/B.AM1")) == am1);
    const std::vector<NativeString> expectedNames = {NATIVE_TEXT("A.AMB"), NATIVE_TEXT("A2.AMB"), NATIVE_TEXT("B.AM1"),
                                                     NATIVE_TEXT("B2.AMB")};
    // Exactly four names: the two inputs and their two new files.
    EXPECT_EQ(FolderContents(PathIn(folder, "reports")), expectedNames) << "a backup or another file was made";
}

TEST(Amconv, NewFileNeverReplacesAFileThatExists)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "A.AMB"), "h1\r\n");
    WriteBytes(PathIn(folder, "taken.AMB"), "someone's\r\n");

    // The names form three pairs: A.AMB to taken.AMB, A.AMB to itself, and A.AMB to A2.AMB. Only
    // the last target is free.
    const ProgramResult result = RunAmconv({"-n", "A.AMB", "taken.AMB", "A.AMB", "A.AMB", "A.AMB", "A2.AMB"}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Converted: A.AMB -> A2.AMB" + NewLine);
    // The refusal shared by both taken targets: an existing file is never replaced, and that
    // includes the input itself.
    const std::string exists = ": I/O error 80. A file of that name exists already." + NewLine;
    EXPECT_EQ(result.standardError, "amconv: A.AMB -> taken.AMB" + exists + "amconv: A.AMB -> A.AMB" + exists +
                                        "amconv: 1 converted, 2 failed" + NewLine);
    EXPECT_EQ(ReadBytes(PathIn(folder, "taken.AMB")), "someone's\r\n");
    // Converting A.AMB onto itself did not touch it; A2.AMB equals it because a header-only file
    // converts to the same bytes.
    EXPECT_EQ(ReadBytes(PathIn(folder, "A.AMB")), "h1\r\n");
    EXPECT_EQ(ReadBytes(PathIn(folder, "A2.AMB")), "h1\r\n");
}

#ifdef _WIN32

// Names that Windows would open as other files, and devices, are refused before anything changes.
TEST(Amconv, NamesWindowsChangesAndDevicesAreRefused)
{
    // The report lies in a subfolder, so the final listing can show that nothing was created under
    // a changed name.
    TempFolder folder;
    CreateFolder(PathIn(folder, "reports"));
    WriteBytes(PathIn(folder, "reports/A.AMB"), "h1\r\n");

    // Not report names either: --force takes them to where Windows refuses them.
    const ProgramResult changed = RunAmconv({"--force", "reports/A.AMB.", "reports/A.AMB "}, folder);
    // NUL names a device, so it is refused as the target of -n.
    const ProgramResult device = RunAmconv({"-n", "reports/A.AMB", "NUL"}, folder);

    EXPECT_EQ(changed.exitStatus, 1);
    EXPECT_EQ(changed.standardOutput, "");
    // The shared message for both names, including the cases where characters are not allowed in a
    // name or no drive is named.
    const std::string dropped =
        ": I/O error 123. The name is not valid: Windows drops dots and blanks at the end "
        "of a name, and some characters cannot stand in one; or it names no drive." +
        NewLine;
    EXPECT_EQ(changed.standardError,
              "amconv: reports/A.AMB." + dropped + "amconv: reports/A.AMB " + dropped + "amconv: 2 failed" + NewLine);
    EXPECT_EQ(device.exitStatus, 1);
    EXPECT_EQ(device.standardOutput, "");
    EXPECT_EQ(device.standardError, "amconv: reports/A.AMB -> NUL: File access denied." + NewLine);
    // Only A.AMB remains, with its bytes unchanged, after both runs.
    EXPECT_EQ(FolderContents(PathIn(folder, "reports")), std::vector<NativeString>{L"A.AMB"});
    EXPECT_EQ(ReadBytes(PathIn(folder, "reports/A.AMB")), "h1\r\n");
}

#endif

TEST(Amconv, HelpAndVersionGoToStandardOutput)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "report.AMB"), "header\r\n");

    // --help is given together with a file: the help text wins and nothing is converted.
    const ProgramResult help = RunAmconv({"--help", "report.AMB"}, folder);
    EXPECT_EQ(help.exitStatus, 0);
    // Only the first line of the help text is checked; it must start standard output.
    EXPECT_EQ(
        help.standardOutput.rfind("Usage: amconv [--force] [--allow-chown] [--quiet|--json] [--] FILE..." + NewLine, 0),
        0u)
        << help.standardOutput;
    EXPECT_EQ(help.standardError, "");
    EXPECT_FALSE(FileExists(PathIn(folder, "report_OLD.AMB"))) << "--help converted a file";

    const ProgramResult version = RunAmconv({"--version"}, folder);
    EXPECT_EQ(version.exitStatus, 0);
    // --version prints one line on standard output and nothing on standard error.
    EXPECT_EQ(version.standardOutput, "amconv 1.0.0" + NewLine);
    EXPECT_EQ(version.standardError, "");
}

// Every file of a folder with its bytes, to show that a run changed nothing.
std::vector<std::pair<NativeString, std::string>> FolderBytes(const TempFolder& folder)
{
    // Pairs of name and content, in the order FolderContents lists them.
    std::vector<std::pair<NativeString, std::string>> files;
    for (const NativeString& name : FolderContents(folder.Path())) {
        // The two .capture names are left out, so the comparisons cover only the files the run
        // itself could change.
        if (name != NATIVE_TEXT("stdout.capture") && name != NATIVE_TEXT("stderr.capture"))
            files.emplace_back(name, ReadBytes(folder.File(name)));
    }
    return files;
}

// The report files of a folder, sorted, as a shell's *.AM? gives them.
std::vector<std::string> ReportNames(const TempFolder& folder)
{
    std::vector<std::string> names;
    // Takes the names from FolderBytes, so every file except the capture files counts. The
    // callers' folders hold nothing but reports and their backups.
    for (const auto& file : FolderBytes(folder))
        names.push_back(ToUtf8(file.first));
    return names;
}

TEST(Amconv, SecondRunOverAFolderSkipsEveryFileAndChangesNoByte)
{
    TempFolder folder;
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string am1 = ReadBytes(SampleFile("MINTA01.AM1"));
    WriteBytes(PathIn(folder, "A.AMB"), amb);
    WriteBytes(PathIn(folder, "B.AM1"), am1);
    // The folder's own listing serves as the argument list, as a shell glob would supply it.
    const ProgramResult first = RunAmconv(ReportNames(folder), folder);
    ASSERT_EQ(first.exitStatus, 0) << first.standardError;
    const auto afterFirst = FolderBytes(folder);
    // After the first run, each report sits beside its backup, sorted by name.
    ASSERT_EQ(ReportNames(folder), (std::vector<std::string>{"A.AMB", "A_OLD.AMB", "B.AM1", "B_OLD.AM1"}));

    // The second run also receives the backups; each file must be skipped for its own reason.
    const ProgramResult second = RunAmconv(ReportNames(folder), folder);

    EXPECT_EQ(second.exitStatus, 0);
    // Skips print nothing on standard output, and exit status 0 shows that a skip is not a
    // failure.
    EXPECT_EQ(second.standardOutput, "");
    EXPECT_EQ(second.standardError, "amconv: A.AMB: skipped: converted already; use --force to convert it" + NewLine +
                                        "amconv: A_OLD.AMB: skipped: a backup; use --force to convert it" + NewLine +
                                        "amconv: B.AM1: skipped: converted already; use --force to convert it" +
                                        NewLine + "amconv: B_OLD.AM1: skipped: a backup; use --force to convert it" +
                                        NewLine + "amconv: 4 skipped" + NewLine);
    // The whole folder, bytes included, must equal its state after the first run.
    EXPECT_TRUE(FolderBytes(folder) == afterFirst) << "the second run changed a file";
    EXPECT_EQ(ReadBytes(PathIn(folder, "A_OLD.AMB")), amb);
    EXPECT_EQ(ReadBytes(PathIn(folder, "B_OLD.AM1")), am1);
}

TEST(Amconv, ConvertedFileWhoseBackupWasMovedAwayIsSkipped)
{
    TempFolder folder;
    // R.AM1 is already converted and has no backup beside it; S.AM1 is a raw sample.
    const std::string converted = ReferenceConversion(ReadBytes(SampleFile("MINTA01.AM1")), RecordLayout::Column195);
    WriteBytes(PathIn(folder, "R.AM1"), converted);
    WriteBytes(PathIn(folder, "S.AM1"), ReadBytes(SampleFile("MINTA01.AM1")));

    const ProgramResult result = RunAmconv({"R.AM1", "S.AM1"}, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "Converted: S.AM1" + NewLine);
    // Without a backup, the verdict is "looks converted already", and the file is skipped rather
    // than converted a second time.
    EXPECT_EQ(result.standardError, "amconv: R.AM1: skipped: looks converted already; use --force to convert it" +
                                        NewLine + "amconv: 1 converted, 1 skipped" + NewLine);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AM1")) == converted);
    // A skipped file never gets a backup.
    EXPECT_FALSE(FileExists(PathIn(folder, "R_OLD.AM1")));
}

// Reports that were never converted but are blank at the eleven places by chance: each is converted.
TEST(Amconv, ReportsBlankWhereAConversionPutsBlanksAreConvertedNotSkipped)
{
    // Eight header lines, so the records that follow are the first lines the conversion changes.
    const std::string header = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\n";
    // Columns 1-9, an empty field 2 (10-14), a short field 3 (15-23), then text with a blank in column 26.
    std::string emptyField = "123456789" + std::string(5, ' ') + "A" + std::string(8, ' ') + "XY KOVACS JANOS";
    emptyField += std::string(254 - emptyField.size(), ' ');
    // Three kinds of record that are blank at every place the conversion fills with blanks, so
    // content alone cannot tell whether they were converted.
    const struct {
        const char* what;
        std::string records;
    } cases[] = {
        {"a blank record", std::string(265, ' ') + "\r\n"},
        {"short records with blank filler",
         "12345" + std::string(11, ' ') + "\r\n" + "9" + std::string(11, ' ') + "\r\n"},
        {"an empty field 2 with blank filler", emptyField + "\r\n" + emptyField + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), header + c.records);
        // --info must admit it cannot tell and give the reason.
        const std::string verdict = RunAmconv({"--info", "R.AMB"}, folder).standardOutput;
        EXPECT_NE(
            verdict.find(", cannot tell (every record is blank where a conversion puts blanks, as filler can be)"),
            std::string::npos)
            << verdict;

        // Such a report, with no backup beside it, is converted rather than skipped as looking
        // converted.
        const ProgramResult result = RunAmconv({"R.AMB"}, folder);

        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardError, "");
        EXPECT_EQ(result.standardOutput, "Converted: R.AMB" + NewLine);
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) ==
                    ReferenceConversion(header + c.records, RecordLayout::EndPadded));
        // A second run proves the conversion against the backup and skips it.
        const ProgramResult second = RunAmconv({"R.AMB", "R_OLD.AMB"}, folder);
        EXPECT_EQ(second.exitStatus, 0);
        EXPECT_EQ(second.standardError, "amconv: R.AMB: skipped: converted already; use --force to convert it" +
                                            NewLine +
                                            "amconv: R_OLD.AMB: skipped: a backup; use --force to convert it" +
                                            NewLine + "amconv: 2 skipped" + NewLine);
    }
}

// A month without visits: the report holds its header alone. Converted once, it is skipped after.
TEST(Amconv, HeaderOnlyReportConvertedBeforeIsSkippedAndExitsWithZero)
{
    TempFolder folder;
    const std::string header = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\n";
    WriteBytes(PathIn(folder, "H.AMB"), header);
    // Converting a header-only report leaves its bytes as they were and writes the backup.
    ASSERT_EQ(RunAmconv({"H.AMB"}, folder).exitStatus, 0);

    // The pair now holds two identical files. It must still be recognised as converted and as a
    // backup, with exit status 0.
    const ProgramResult second = RunAmconv({"H.AMB", "H_OLD.AMB"}, folder);

    EXPECT_EQ(second.exitStatus, 0);
    EXPECT_EQ(second.standardOutput, "");
    EXPECT_EQ(second.standardError, "amconv: H.AMB: skipped: converted already; use --force to convert it" + NewLine +
                                        "amconv: H_OLD.AMB: skipped: a backup; use --force to convert it" + NewLine +
                                        "amconv: 2 skipped" + NewLine);
    EXPECT_EQ(ReadBytes(PathIn(folder, "H_OLD.AMB")), header);
}

// What a run stopped without its undo leaves (a power cut, kill -9): a backup without its report, and a
// report that is a beginning of its backup's conversion. Every mode names them and fails; --restore mends
// them; nothing else changes a byte.
TEST(Amconv, WhatAStoppedRunLeftIsNamedNeverSkippedAndRestored)
{
    TempFolder folder;
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    // The byte count at which the fixture cuts the converted report; it reappears in the expected
    // message.
    const std::size_t written = 45056;
    // The fixture writes I.AMB, I_OLD.AMB and L_OLD.AMB, as the expectations show. It returns the
    // full conversion, whose size the message quotes.
    const std::string converted = WriteWhatAStoppedRunLeft(folder, written, 4096);
    // A snapshot taken before any run; only --restore may change it.
    const auto before = FolderBytes(folder);
    const std::string incomplete = "incomplete conversion, ends at byte " + std::to_string(written) + " of " +
                                   std::to_string(converted.size()) + "; run `amconv --restore I.AMB`";
    const std::string loneBackup =
        "its report L.AMB is missing: a conversion was stopped; run `amconv --restore L.AMB`.";

    // A normal run fails on both leftovers, but still skips the intact backup I_OLD.AMB.
    const ProgramResult rerun = RunAmconv({"I.AMB", "I_OLD.AMB", "L_OLD.AMB"}, folder);
    EXPECT_EQ(rerun.exitStatus, 1);
    EXPECT_EQ(rerun.standardOutput, "");
    EXPECT_EQ(rerun.standardError, "amconv: I.AMB: " + incomplete + "." + NewLine +
                                       "amconv: I_OLD.AMB: skipped: a backup; use --force to convert it" + NewLine +
                                       "amconv: L_OLD.AMB: " + loneBackup + NewLine + "amconv: 1 skipped, 2 failed" +
                                       NewLine);

    // Naming the missing report itself points to its backup and to --restore.
    const ProgramResult byReportName = RunAmconv({"L.AMB"}, folder);
    EXPECT_EQ(byReportName.exitStatus, 1);
    EXPECT_EQ(byReportName.standardError,
              "amconv: L.AMB: missing, but its backup L_OLD.AMB is there: a conversion "
              "was stopped; run `amconv --restore L.AMB`." +
                  NewLine);

    // --info describes neither leftover; both fail with the same messages as the conversion.
    const ProgramResult info = RunAmconv({"--info", "I.AMB", "L_OLD.AMB"}, folder);
    EXPECT_EQ(info.exitStatus, 1);
    EXPECT_EQ(info.standardOutput, "");
    EXPECT_EQ(info.standardError, "amconv: I.AMB: " + incomplete + "." + NewLine + "amconv: L_OLD.AMB: " + loneBackup +
                                      NewLine + "amconv: 2 failed" + NewLine);

    // --verify prints the incomplete verdict on standard output as its result, while the lone
    // backup still fails on standard error.
    const ProgramResult verify = RunAmconv({"--verify", "I.AMB", "L_OLD.AMB"}, folder);
    EXPECT_EQ(verify.exitStatus, 1);
    EXPECT_EQ(verify.standardOutput, "I.AMB: " + incomplete + NewLine);
    EXPECT_EQ(verify.standardError,
              "amconv: L_OLD.AMB: " + loneBackup + NewLine + "amconv: 1 incomplete, 1 failed" + NewLine);
    // None of the four runs may change any byte.
    EXPECT_TRUE(FolderBytes(folder) == before) << "a run changed a file";

    // --restore accepts the report's name or the backup's name. It puts back the original under
    // I.AMB and recreates L.AMB.
    const ProgramResult restore = RunAmconv({"--restore", "I.AMB", "L_OLD.AMB"}, folder);
    EXPECT_EQ(restore.exitStatus, 0);
    EXPECT_EQ(restore.standardOutput, "Restored: I.AMB" + NewLine + "Restored: L.AMB" + NewLine);
    // Afterwards no backup remains and both reports equal the sample.
    EXPECT_EQ(ReportNames(folder), (std::vector<std::string>{"I.AMB", "L.AMB"}));
    EXPECT_TRUE(ReadBytes(PathIn(folder, "I.AMB")) == amb);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "L.AMB")) == amb);
}

// The window converts a backup again when one is picked: --force lets --verify and --restore take it.
TEST(Amconv, ForceLetsVerifyAndRestoreTakeABackupThatWasConvertedItself)
{
    TempFolder folder;
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    WriteBytes(PathIn(folder, "R.AMB"), amb);
    // The first run makes R_OLD.AMB; --force then converts that backup as well, leaving the
    // original in R_OLD_OLD.AMB.
    ASSERT_EQ(RunAmconv({"R.AMB"}, folder).exitStatus, 0);
    ASSERT_EQ(RunAmconv({"--force", "R_OLD.AMB"}, folder).exitStatus, 0);

    // Without --force, R_OLD.AMB would be skipped as a backup. With it, R_OLD.AMB is checked
    // against its own backup.
    const ProgramResult verify = RunAmconv({"--verify", "--force", "R_OLD.AMB"}, folder);
    EXPECT_EQ(verify.exitStatus, 0);
    EXPECT_EQ(verify.standardOutput, "R_OLD.AMB: matches its backup R_OLD_OLD.AMB" + NewLine);

    // The restore renames R_OLD_OLD.AMB back to R_OLD.AMB, leaving the first pair as it was
    // before.
    const ProgramResult restore = RunAmconv({"--restore", "--force", "R_OLD.AMB"}, folder);
    EXPECT_EQ(restore.exitStatus, 0);
    EXPECT_EQ(restore.standardOutput, "Restored: R_OLD.AMB" + NewLine);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R_OLD.AMB")) == amb);
    // R.AMB is still converted, and R_OLD.AMB is once again the original.
    EXPECT_EQ(ReportNames(folder), (std::vector<std::string>{"R.AMB", "R_OLD.AMB"}));
}

// What --force converts, as the window would: a backup into a new pair, a converted file a second time.
TEST(Amconv, ForceConvertsBackupsAndConvertedFilesAsTheWindowDoes)
{
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string convertedAmb = ReferenceConversion(amb, RecordLayout::EndPadded);
    TempFolder folder;
    // A_OLD.AMB looks like a backup and C.AMB looks converted; without --force both would be
    // skipped.
    WriteBytes(PathIn(folder, "A_OLD.AMB"), amb);
    WriteBytes(PathIn(folder, "C.AMB"), convertedAmb);

    const ProgramResult result = RunAmconv({"--force", "A_OLD.AMB", "C.AMB"}, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "Converted: A_OLD.AMB" + NewLine + "Converted: C.AMB" + NewLine);
    EXPECT_EQ(result.standardError, "amconv: 2 converted" + NewLine);
    // The backup of a backup takes one more _OLD.
    EXPECT_EQ(ReadBytes(PathIn(folder, "A_OLD_OLD.AMB")), amb);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "A_OLD.AMB")) == convertedAmb);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "C_OLD.AMB")) == convertedAmb);
    // C.AMB was converted twice, so each of its records has grown twice.
    EXPECT_TRUE(ReadBytes(PathIn(folder, "C.AMB")) == ReferenceConversion(convertedAmb, RecordLayout::EndPadded));
}

// One run over a sample followed by a tail that starts with the end mark 0x1A, with the expected
// result and warning.
struct EndMarkCase {
    const char* what;
    // The command line; the input is always E.AMB.
    std::vector<std::string> arguments;
    std::string tail;        // what follows the sample's text
    const char* written;     // the converted file
    std::string resultLine;  // standard output
    std::string warning;     // standard error
};

TEST(Amconv, TextEndingAtAnEndMarkWithBytesAfterItIsConvertedWithAWarning)
{
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    // "old tail\r\n" is 10 bytes, the count the first two warnings give. A second 0x1A alone gives
    // the singular wording.
    const std::string stays = "; the 10 bytes after it were left out (they stay in ";
    // The warning names the file that keeps the left-out bytes: the backup in place, and the input
    // itself with -n.
    const std::vector<EndMarkCase> cases = {
        {"in place",
         {"E.AMB"},
         "\x1A"
         "old tail\r\n",
         "E.AMB",
         "Converted: E.AMB",
         "amconv: E.AMB: warning: the text ends at the end mark (0x1A) at byte 77110" + stays + "E_OLD.AMB)" + NewLine},
        {"into a new file",
         {"-n", "E.AMB", "F.AMB"},
         "\x1A"
         "old tail\r\n",
         "F.AMB",
         "Converted: E.AMB -> F.AMB",
         "amconv: E.AMB -> F.AMB: warning: the text ends at the end mark (0x1A) at byte 77110" + stays + "E.AMB)" +
             NewLine},
        {"one byte after it",
         {"E.AMB"},
         "\x1A\x1A",
         "E.AMB",
         "Converted: E.AMB",
         "amconv: E.AMB: warning: the text ends at the end mark (0x1A) at byte 77110; the 1 byte after it was "
         "left out (it stays in E_OLD.AMB)" +
             NewLine},
        {"an end mark last of all", {"E.AMB"}, "\x1A", "E.AMB", "Converted: E.AMB", ""},
    };
    for (const EndMarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        // Each case writes the sample followed by its tail into a new folder.
        WriteBytes(PathIn(folder, "E.AMB"), amb + c.tail);

        const ProgramResult result = RunAmconv(c.arguments, folder);

        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardOutput, c.resultLine + NewLine);
        EXPECT_EQ(result.standardError, c.warning);
        // The converted text ends before the end mark in every case, so it equals the sample's
        // plain conversion.
        EXPECT_TRUE(ReadBytes(PathIn(folder, c.written)) == ReferenceConversion(amb, RecordLayout::EndPadded));
    }
}

// Windows allows these in names as well.
TEST(Amconv, BidirectionalControlsInNamesAreShownEscaped)
{
    TempFolder folder;
    const std::string name = "report\u202Egnp.AMB";
    WriteBytes(PathIn(folder, name), "header\r\n");
    // The missing name also carries a control, U+2067, and is escaped the same way in the error
    // message.
    const std::string missing = Argument(folder, "gone\u2067.AMB");

    const ProgramResult result = RunAmconv({name, missing}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Converted: report\\u202egnp.AMB" + NewLine);
    EXPECT_EQ(result.standardError, "amconv: " + Argument(folder, "gone\\u2067.AMB") +
                                        ": The specified file was not found." + NewLine +
                                        "amconv: 1 converted, 1 failed" + NewLine);
}

#ifdef _WIN32
// cmd.exe and PowerShell leave wildcards to the program.
TEST(Amconv, WindowsExpandsWildcardsInTheLastPartSortedByName)
{
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    // x.AMBX has a longer extension and AB.AM1 a longer stem, so neither may match the patterns
    // below.
    for (const char* name : {"b.AMB", "A.AMB", "C.AMB", "x.AMBX", "AB.AM1", "D.AM1"})
        WriteBytes(PathIn(folder, name), sample);
    // A folder named like a report must not be matched.
    CreateFolder(PathIn(folder, "F.AMB"));  // a folder is never a match

    const ProgramResult ambs = RunAmconv({"*.AMB"}, folder);
    EXPECT_EQ(ambs.exitStatus, 0) << ambs.standardError;
    // Matches come sorted regardless of letter case: A, b, C.
    EXPECT_EQ(ambs.standardOutput,
              "Converted: A.AMB" + NewLine + "Converted: b.AMB" + NewLine + "Converted: C.AMB" + NewLine);
    EXPECT_EQ(ambs.standardError, "amconv: 3 converted" + NewLine);
    EXPECT_EQ(ReadBytes(PathIn(folder, "x.AMBX")), sample);

    // "?" stands for exactly one character, so D.AM1 matches and AB.AM1 does not.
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
    // The pattern now also matches the backups; every file is skipped for its own reason, and the
    // folder F.AMB still does not count.
    EXPECT_EQ(again.standardError, "amconv: " + reports + "A.AMB" + converted + "amconv: " + reports + "A_OLD.AMB" +
                                       backup + "amconv: " + reports + "b.AMB" + converted + "amconv: " + reports +
                                       "b_OLD.AMB" + backup + "amconv: " + reports + "C.AMB" + converted +
                                       "amconv: " + reports + "C_OLD.AMB" + backup + "amconv: 6 skipped" + NewLine);
}

TEST(Amconv, WindowsRefusesAPatternThatMatchesNothingAndNeverExpandsNewFilePairs)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "A.AMB"), "header\r\n");

    // An unmatched pattern fails only that argument. --info, placed after it, still sets the mode
    // for the whole run.
    const ProgramResult unmatched = RunAmconv({"*.AMX", "--info", "A.AMB"}, folder);
    EXPECT_EQ(unmatched.exitStatus, 1);
    EXPECT_EQ(unmatched.standardOutput, "A.AMB: 1 header line, 0 records, blanks at the end, cannot tell" + NewLine);
    EXPECT_EQ(unmatched.standardError,
              "amconv: *.AMX: No file matches this pattern." + NewLine + "amconv: 1 described, 1 failed" + NewLine);

    // Names after -n are taken literally, so "?.AMB" is looked up as a file and not expanded.
    const ProgramResult pairs = RunAmconv({"-n", "?.AMB", "B.AMB"}, folder);
    EXPECT_EQ(pairs.exitStatus, 1);
    EXPECT_EQ(pairs.standardOutput, "");
    EXPECT_EQ(pairs.standardError.rfind("amconv: ?.AMB -> B.AMB: ", 0), 0u) << pairs.standardError;
    // B.AMB must not appear, as it would if the pattern had matched A.AMB.
    EXPECT_FALSE(FileExists(PathIn(folder, "B.AMB"))) << "a pattern after -n was expanded";
    EXPECT_EQ(ReadBytes(PathIn(folder, "A.AMB")), "header\r\n");
}
#endif

TEST(Amconv, VerifyPrintsALineForEachFileAndFailsWhenAnyDiffers)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "MINTA01.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));
    WriteBytes(PathIn(folder, "MINTA01.AM1"), ReadBytes(SampleFile("MINTA01.AM1")));
    WriteBytes(PathIn(folder, "edited.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));
    // The three files are converted first, so each one has a backup for --verify.
    ASSERT_EQ(RunAmconv({"MINTA01.AMB", "MINTA01.AM1", "edited.AMB"}, folder).exitStatus, 0);
    std::string edited = ReadBytes(PathIn(folder, "edited.AMB"));
    edited[StartOfLine(edited, 12) + 30] = '#';
    WriteBytes(PathIn(folder, "edited.AMB"), edited);
    // This file has no backup, so --verify cannot check it.
    WriteBytes(PathIn(folder, "nobackup.AMB"), "converted\r\n");
    // A listing taken before the run; --verify must create and remove nothing.
    const std::vector<NativeString> before = FolderContents(folder.Path());

    const ProgramResult result =
        RunAmconv({"--verify", "MINTA01.AMB", "MINTA01_OLD.AMB", "MINTA01.AM1", "edited.AMB", "nobackup.AMB"}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "MINTA01.AMB: matches its backup MINTA01_OLD.AMB" + NewLine +
                                         "MINTA01.AM1: matches its backup MINTA01_OLD.AM1" + NewLine +
                                         "edited.AMB: differs from the conversion of edited_OLD.AMB at byte " +
                                         std::to_string(StartOfLine(edited, 12) + 30) + " (line 12)" + NewLine);
    EXPECT_EQ(result.standardError, "amconv: MINTA01_OLD.AMB: skipped: a backup" + NewLine +
                                        "amconv: nobackup_OLD.AMB -> nobackup.AMB: The specified file was not "
                                        "found." +
                                        NewLine + "amconv: 2 match, 1 skipped, 1 differs, 1 failed" + NewLine);
    EXPECT_EQ(FolderContents(folder.Path()), before) << "--verify made or removed a file";
    EXPECT_TRUE(ReadBytes(PathIn(folder, "edited.AMB")) == edited);
}

TEST(Amconv, RestorePutsEachBackupBackOnlyWhenItsFileVerifies)
{
    TempFolder folder;
    const std::string sampleAmb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string sampleAm1 = ReadBytes(SampleFile("MINTA01.AM1"));
    WriteBytes(PathIn(folder, "R.AMB"), sampleAmb);
    WriteBytes(PathIn(folder, "S.AM1"), sampleAm1);
    WriteBytes(PathIn(folder, "edited.AMB"), sampleAmb);
    ASSERT_EQ(RunAmconv({"R.AMB", "S.AM1", "edited.AMB"}, folder).exitStatus, 0);
    const std::string converted = ReadBytes(PathIn(folder, "edited.AMB"));
    // Appending a line makes the file differ from the conversion of its backup at the first byte
    // past the conversion's end.
    const std::string edited = converted + "one more line\r\n";
    WriteBytes(PathIn(folder, "edited.AMB"), edited);

    // S_OLD.AM1 is named directly and skipped as a backup; S.AM1 is restored from it.
    const ProgramResult result = RunAmconv({"--restore", "R.AMB", "edited.AMB", "S_OLD.AM1", "S.AM1"}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Restored: R.AMB" + NewLine +
                                         "edited.AMB: not restored: it differs from the conversion of "
                                         "edited_OLD.AMB at byte " +
                                         std::to_string(converted.size()) + NewLine + "Restored: S.AM1" + NewLine);
    EXPECT_EQ(result.standardError, "amconv: S_OLD.AM1: skipped: a backup" + NewLine +
                                        "amconv: 2 restored, 1 skipped, 1 not restored" + NewLine);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == sampleAmb);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "S.AM1")) == sampleAm1);
    // The file that differs keeps both its edited content and its backup.
    EXPECT_TRUE(ReadBytes(PathIn(folder, "edited.AMB")) == edited);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "edited_OLD.AMB")) == sampleAmb);
    // After a restore no backup remains under the _OLD name.
    EXPECT_FALSE(FileExists(PathIn(folder, "R_OLD.AMB")));
    EXPECT_FALSE(FileExists(PathIn(folder, "S_OLD.AM1")));
}

#ifndef _WIN32
// Windows allows no control characters in file names; there the per-file loop's own test covers them.
TEST(Amconv, ControlCharactersInNamesAreShownEscaped)
{
    TempFolder folder;
    // A line feed inside a name is shown as \n, so the message stays on one line.
    WriteBytes(PathIn(folder, "two\nlines.AMB"), "header\r\n");
    // ESC followed by "[2J" is shown as \x1b, so the bytes are never passed to the terminal.
    const std::string missing = Argument(folder, "gone\x1b[2J.AMB");

    const ProgramResult result = RunAmconv({Argument(folder, "two\nlines.AMB"), missing}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Converted: " + Argument(folder, "two\\nlines.AMB") + NewLine);
    EXPECT_EQ(result.standardError, "amconv: " + Argument(folder, "gone\\x1b[2J.AMB") +
                                        ": The specified file was not found." + NewLine +
                                        "amconv: 1 converted, 1 failed" + NewLine);
}

TEST(Amconv, ClosedStandardOutputIsReportedOnceAndEveryFileIsStillConverted)
{
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AM1"));
    for (const char* name : {"a.AM1", "b.AM1", "c.AM1"}) {
        WriteBytes(PathIn(folder, name), sample);
    }

    // Standard output is closed for the run, and all three files are still converted.
    const ProgramResult result = RunWithClosedOutput(AmconvProgram(), {"a.AM1", "b.AM1", "c.AM1"}, folder.Path());

    EXPECT_EQ(result.exitStatus, 1);
    // The loss of output is reported once, not once per file, and the lost output sets exit status
    // 1. These runs check "\n" directly.
    EXPECT_EQ(result.standardError,
              "amconv: cannot write to standard output: results are lost, but every file is still processed.\n"
              "amconv: 3 converted\n");
    for (const char* name : {"a.AM1", "b.AM1", "c.AM1"}) {
        EXPECT_TRUE(ReadBytes(PathIn(folder, name)) == ReferenceConversion(sample, RecordLayout::Column195)) << name;
    }
}

// The hint that follows "I/O error 32. " in several messages below.
const std::string InUseHint = "Another program has the file open for writing, or changed it: wait until it is closed.";

// Runs amconv with the stand-in for another program that acts right after the rename (SwapAfterRename.cpp).
ProgramResult RunAmconvWithOtherProgram(const std::vector<std::string>& arguments, const TempFolder& folder,
                                        const char* variable, const std::string& fileToMove)
{
    // The variables are set in this process, so the child inherits them. setenv with overwrite 1
    // replaces any earlier value.
    setenv("LD_PRELOAD", SWAP_AFTER_RENAME_PATH, 1);
    setenv(variable, fileToMove.c_str(), 1);
    const ProgramResult result = RunAmconv(arguments, folder);
    // They are removed before returning, so later runs in the same process start without the
    // library.
    unsetenv(variable);
    unsetenv("LD_PRELOAD");
    return result;
}

// Another program acting at the run's rename: whatever it did, no file is written from a file that is not
// the report, none is replaced, and the run's own rename is undone where its name is free.
TEST(Amconv, AnotherProgramActingAtTheRenameNeverLosesAFile)
{
    // Each case names a variable that tells the preloaded library what to do right after amconv's
    // rename. It also gives the error, the report's bytes, and the backup expected afterwards.
    const struct {
        const char* variable;
        const char* expectedError;
        const char* expectedReport;
        const char* expectedBackup;  // nullptr: none
    } cases[] = {
        // A file slipped in under the report's name after the rename: the original stays the backup.
        {"JAROKONV_TEST_TO_REPORT",
         "I/O error 80. A file of that name exists already. The original is kept as R_OLD.AMB: putting it back "
         "failed (I/O error 183).",
         "other program's", "report\r\n"},
        // The backup swapped for another file after the rename: that file is moved back, not converted.
        {"JAROKONV_TEST_TO_BACKUP", "I/O error 32. ", "other program's", nullptr},
        // Saved by rename just before the run's rename: the run moved that file, and moves it back.
        {"JAROKONV_TEST_SAVED_BEFORE", "I/O error 32. ", "other program's", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), "report\r\n");
        // The file the library moves, with content unlike any report, so its bytes show where it
        // ended up.
        WriteBytes(PathIn(folder, "other"), "other program's");

        const ProgramResult result =
            RunAmconvWithOtherProgram({"R.AMB"}, folder, c.variable, Argument(folder, "other"));

        EXPECT_EQ(result.exitStatus, 1);
        const std::string expected = c.expectedError;
        // An expected error that ends in a blank is completed with InUseHint; any other expected
        // error is taken as it stands.
        EXPECT_EQ(result.standardError,
                  "amconv: R.AMB: " + (expected.back() == ' ' ? expected + InUseHint : expected) + "\n");
        // In every case R.AMB ends up holding the other program's bytes, never a conversion of
        // them.
        EXPECT_EQ(ReadBytes(PathIn(folder, "R.AMB")), c.expectedReport);
        if (c.expectedBackup)
            EXPECT_EQ(ReadBytes(PathIn(folder, "R_OLD.AMB")), c.expectedBackup);
        else
            EXPECT_FALSE(FileExists(PathIn(folder, "R_OLD.AMB")));
    }
}

TEST(Amconv, LoopOfLinksGetsAPlainHint)
{
    TempFolder folder;
    // The link points to its own name, so opening it loops.
    ASSERT_EQ(symlink("loop.AMB", PathIn(folder, "loop.AMB").c_str()), 0);

    const ProgramResult result = RunAmconv({"loop.AMB"}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    // The loop gets I/O error 1921 with a plain hint, and nothing else is reported.
    EXPECT_EQ(result.standardError,
              "amconv: loop.AMB: I/O error 1921. The name leads through links that never "
              "reach a file (a loop of links).\n");
}

// The text of each drawing of the bar: what lies between carriage returns, CR LF line ends left out.
std::vector<std::string> DrawnLines(const std::string& terminal)
{
    // Text between CR and LF characters is collected as one drawing. Empty pieces are dropped, but
    // a piece of blanks is kept. For example, "\r[#] 5%\r   \r" gives "[#] 5%" and "   ".
    std::vector<std::string> lines;
    std::string line;
    for (const char c : terminal) {
        // CR and LF both end a drawing, so each redraw of the bar and each message line becomes
        // its own entry.
        if (c == '\r' || c == '\n') {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Text after the last CR or LF is kept too.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

TEST(Amconv, ProgressFitsANarrowTerminalAndSaysWhichFileOfHowMany)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "A.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));
    WriteBytes(PathIn(folder, "B.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));

    // Each width gets its own folder, because a run converts its files and a second run on the
    // same folder would skip them.
    for (const unsigned short columns : {30, 20, 8}) {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        TempFolder run;
        WriteBytes(PathIn(run, "A.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));
        WriteBytes(PathIn(run, "B.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));

        // Standard error is a terminal of the given width, so the bar is drawn there.
        const ProgramResult result = RunWithTerminalError(AmconvProgram(), {"A.AMB", "B.AMB"}, run.Path(), columns);

        EXPECT_EQ(result.exitStatus, 0);
        bool first = false;
        bool second = false;
        for (const std::string& line : DrawnLines(result.standardError)) {
            // Drawings that start with "amconv: " are the summary, not the bar, and need not fit.
            if (line.rfind("amconv: ", 0) == 0)
                continue;  // the summary: a line of text after the bar is gone
            // A line must be shorter than the width, so the cursor never wraps. The clearing's 29
            // blanks at 30 columns pass this check.
            EXPECT_LT(line.size(), columns) << "'" << line << "' does not fit";
            first = first || line.find("(1/2)") != std::string::npos;
            second = second || line.find("(2/2)") != std::string::npos;
        }
        // At 8 columns the "(n/2)" label does not fit, so only its absence is tolerated there.
        if (columns >= 20) {
            EXPECT_TRUE(first && second) << "the bar does not say which file it shows";
        }
    }
    // 30 columns hold the label, a bar of 16 and the percentage in 29.
    const ProgramResult wide = RunWithTerminalError(AmconvProgram(), {"A.AMB", "B.AMB"}, folder.Path(), 30);
    // The final redraw, the clearing and then the summary line must end standard error.
    EXPECT_TRUE(std::regex_search(wide.standardError,
                                  std::regex(R"(\r\(2/2\) \[#{16}\] 100%\r {29}\ramconv: 2 converted\r?\n$)")))
        << wide.standardError;
}

TEST(Amconv, DrawsProgressOnATerminalOnlyWhenThePercentageChangesAndClearsIt)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "MINTA01.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));

    const ProgramResult result = RunWithTerminalError(AmconvProgram(), {"MINTA01.AMB"}, folder.Path());

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "Converted: MINTA01.AMB\n");
    // 300 records report 300 positions; the bar must show each percentage once, in order.
    const std::regex drawn(R"(\r\[[#.]{40}\] +([0-9]+)%)");
    std::vector<int> percentages;
    for (auto it = std::sregex_iterator(result.standardError.begin(), result.standardError.end(), drawn);
         it != std::sregex_iterator(); ++it) {
        percentages.push_back(std::stoi((*it)[1]));
    }
    ASSERT_FALSE(percentages.empty()) << "no progress bar on the terminal";
    EXPECT_EQ(percentages.front(), 0);
    EXPECT_EQ(percentages.back(), 100);
    // adjacent_find with greater_equal finds the first pair where a value is not smaller than the
    // one after it. Finding no such pair means the percentages rose strictly.
    EXPECT_TRUE(std::adjacent_find(percentages.begin(), percentages.end(), std::greater_equal<int>()) ==
                percentages.end())
        << "a percentage was drawn twice or went back";
    // Values strictly rising from 0 to 100 allow at most 101 drawings.
    EXPECT_LE(percentages.size(), 101u);
    // Last comes the clearing: blanks over the bar, and the cursor back at the start of the line.
    EXPECT_TRUE(std::regex_search(result.standardError, std::regex(R"(100%\r {47}\r$)")))
        << "the bar was not cleared at the end";
}

TEST(Amconv, FolderLinkSwappedJustBeforeTheRenameSendsNothingElsewhere)
{
    TempFolder folder;
    CreateFolder(PathIn(folder, "reports"));
    CreateFolder(PathIn(folder, "elsewhere"));
    // A relative link: link/R.AMB resolves to reports/R.AMB until the library points the link at
    // elsewhere.
    fs::create_symlink("reports", fs::path(PathIn(folder, "link")));
    WriteBytes(PathIn(folder, "reports/R.AMB"), "report\r\n");

    // The value "link=elsewhere" tells the library which link to repoint just before amconv's
    // rename.
    const ProgramResult result = RunAmconvWithOtherProgram({"link/R.AMB"}, folder, "JAROKONV_TEST_RELINK",
                                                           Argument(folder, "link") + "=elsewhere");

    // The run succeeds in reports. The one-line report converts to the same bytes, so both files
    // read "report\r\n".
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(ReadBytes(PathIn(folder, "reports/R_OLD.AMB")), "report\r\n");
    EXPECT_EQ(ReadBytes(PathIn(folder, "reports/R.AMB")), "report\r\n");
    // Nothing at all may land in the folder the link was pointed to.
    EXPECT_TRUE(FolderContents(PathIn(folder, "elsewhere")).empty());
}

TEST(Amconv, ReportOpenForWritingIsRefusedAndTheBatchGoesOn)
{
    TempFolder folder;
    // LeaseRefusal gives a reason when this folder cannot support the check, and the test is
    // skipped with that reason.
    const std::string refusal = LeaseRefusal(folder.Path());
    if (!refusal.empty())
        GTEST_SKIP() << refusal;
    WriteBytes(PathIn(folder, "R.AMB"), "report\r\n");
    WriteBytes(PathIn(folder, "S.AMB"), "report\r\n");
    // A write descriptor on R.AMB stays open throughout the run and is closed only after it.
    const int writer = open(PathIn(folder, "R.AMB").c_str(), O_WRONLY);  // a copy still arriving
    ASSERT_GE(writer, 0);

    const ProgramResult result = RunAmconv({"R.AMB", "S.AMB"}, folder);
    close(writer);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Converted: S.AMB\n");
    // R.AMB fails with I/O error 32 and the hint; S.AMB, after it, is still converted.
    EXPECT_EQ(result.standardError, "amconv: R.AMB: I/O error 32. " + InUseHint + "\namconv: 1 converted, 1 failed\n");
    EXPECT_EQ(ReadBytes(PathIn(folder, "R.AMB")), "report\r\n");
    EXPECT_FALSE(FileExists(PathIn(folder, "R_OLD.AMB")));
}

// Runs amconv as the unprivileged user nobody, through setpriv.
ProgramResult RunAmconvAsNobody(const std::vector<std::string>& arguments, const TempFolder& folder)
{
    // uid and gid 65534 with --clear-groups leave the run with no rights of root's groups.
    std::vector<std::string> command = {"--reuid=65534", "--regid=65534", "--clear-groups", AmconvProgram().native()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // setpriv runs the program, with the folder as working folder.
    return RunProgram("/usr/bin/setpriv", command, folder.Path());
}

TEST(Amconv, AnotherUsersReportIsRefusedUnlessAllowChown)
{
    // Only root can run the program as another user.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempFolder folder;
    // Mode 0777 lets nobody create the backup and rename files in a folder that root owns.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    // The report is owned by root but readable by all, so only its owner differs from the user
    // converting it.
    WriteBytes(PathIn(folder, "R.AMB"), sample);  // root's, readable by all

    // Without --allow-chown, converting would leave the new file owned by nobody, so the run
    // refuses before any change.
    const ProgramResult refused = RunAmconvAsNobody({"R.AMB"}, folder);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.standardError,
              "amconv: R.AMB: I/O error 1307. The file belongs to another user, who could lose access to it: "
              "convert it as its owner or as root, or use --allow-chown.\n");
    EXPECT_FALSE(FileExists(PathIn(folder, "R_OLD.AMB")));

    const ProgramResult allowed = RunAmconvAsNobody({"--allow-chown", "R.AMB"}, folder);
    EXPECT_EQ(allowed.exitStatus, 0) << allowed.standardError;
    EXPECT_EQ(allowed.standardOutput, "Converted: R.AMB\n");
    struct stat converted {};
    ASSERT_EQ(stat(PathIn(folder, "R.AMB").c_str(), &converted), 0);
    // With --allow-chown the converted file belongs to the user who ran the conversion.
    EXPECT_EQ(converted.st_uid, 65534u);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == ReferenceConversion(sample, RecordLayout::EndPadded));
}

TEST(Amconv, FileSizeLimitFailsOneFileAndTheBatchGoesOn)
{
    TempFolder folder;
    // A 2000-record report, large enough that its conversion cannot fit under the 64 KiB limit.
    const std::string large = MakeReport(2000, RecordLayout::EndPadded).original;
    WriteBytes(PathIn(folder, "large.AMB"), large);
    WriteBytes(PathIn(folder, "small.AMB"), "report\r\n");

    // As `ulimit -f` sets it, for amconv alone: 64 KiB.
    const ProgramResult result = RunProgram(
        "/usr/bin/prlimit", {"--fsize=65536", AmconvProgram().native(), "large.AMB", "small.AMB"}, folder.Path());

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Converted: small.AMB\n");
    // large.AMB fails after its rename, and the run puts the original back under its name.
    EXPECT_EQ(result.standardError,
              "amconv: large.AMB: I/O error 223. The original is back as large.AMB.\namconv: 1 converted, 1 failed\n");
    EXPECT_TRUE(ReadBytes(PathIn(folder, "large.AMB")) == large);
    // Undoing the rename also leaves no backup behind.
    EXPECT_FALSE(FileExists(PathIn(folder, "large_OLD.AMB")));
}

// Waits until process `child` sleeps in openat: a FIFO's writer waiting there for a reader.
bool WaitsInOpen(pid_t child)
{
    // The first field of /proc/<pid>/syscall is the number of the call the process is blocked in.
    const std::string syscallFile = "/proc/" + std::to_string(child) + "/syscall";
    const std::string inOpen = std::to_string(SYS_openat) + " ";
    // Polls up to a million times, yielding the CPU between looks, and gives up with false if the
    // child never blocks in openat.
    for (int look = 0; look < 1000000; ++look) {
        if (ReadBytes(syscallFile).rfind(inOpen, 0) == 0)
            return true;
        sched_yield();
    }
    return false;
}

TEST(Amconv, FifoWithAWaitingWriterIsNeitherOpenedByInfoNorByNewFile)
{
    TempFolder folder;
    const std::string fifo = PathIn(folder, "R.AMB");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = fork();
    // In the child, opening the FIFO's write end blocks until some process opens the read end.
    if (writer == 0) {
        const int end = open(fifo.c_str(), O_WRONLY);  // waits for a reader
        // _exit ends the forked child without running the parent's exit-time cleanup. The exit
        // status tells whether the write succeeded.
        _exit(end >= 0 && write(end, "data", 4) == 4 ? 0 : 1);
    }
    // The watch is set only once the writer is blocked, so any open it reports comes from amconv.
    ASSERT_TRUE(WaitsInOpen(writer));
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);

    const ProgramResult info = RunAmconv({"--info", "R.AMB"}, folder);
    const ProgramResult newFile = RunAmconv({"-n", "R.AMB", "OUT.AMB"}, folder);

    // Both --info and -n refuse the FIFO without opening it, because an open would unblock the
    // waiting writer.
    EXPECT_EQ(info.exitStatus, 1);
    EXPECT_EQ(info.standardError, "amconv: R.AMB: File access denied.\n");
    EXPECT_EQ(newFile.exitStatus, 1);
    EXPECT_EQ(newFile.standardError, "amconv: R.AMB -> OUT.AMB: File access denied.\n");
    EXPECT_FALSE(FileExists(PathIn(folder, "OUT.AMB")));
    char event[256];
    // A non-blocking read of the inotify descriptor fails when no event is queued, which shows
    // nobody opened the FIFO.
    EXPECT_LT(read(watch, event, sizeof event), 0) << "amconv opened the FIFO";
    close(watch);
    // The writer still waits, and its data reach the reader it waited for.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETFL, 0);
    std::string received;
    // The loop stops at end of file, which comes when the writer has written "data" and exited.
    for (ssize_t count; (count = read(reader, event, sizeof event)) > 0;)
        received.append(event, static_cast<std::size_t>(count));
    close(reader);
    int status = 0;
    // Reaps the child, so no zombie outlives the test.
    waitpid(writer, &status, 0);
    EXPECT_EQ(received, "data");
}

// Runs amconv --restore with the stand-in for another program that acts right before the two names are
// swapped (ActBeforeExchange.cpp).
ProgramResult RunRestoreWithOtherProgram(const TempFolder& folder, const char* variable, const std::string& file)
{
    // Works the same way as the rename case, but the preloaded library acts right before the two
    // names are swapped.
    setenv("LD_PRELOAD", ACT_BEFORE_EXCHANGE_PATH, 1);
    setenv(variable, file.c_str(), 1);
    // Always a --restore of R.AMB in the given folder.
    const ProgramResult result = RunAmconv({"--restore", "R.AMB"}, folder);
    unsetenv(variable);
    unsetenv("LD_PRELOAD");
    return result;
}

TEST(Amconv, RestoreSwapsBackWhenAnotherProgramActedRightBeforeTheSwap)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    // In the first case the library moves decoy onto the backup's name; in the second it opens the
    // converted file for writing.
    const struct {
        const char* what;
        const char* variable;
        const char* file;
    } cases[] = {
        {"the backup replaced", "JAROKONV_TEST_TO_BACKUP", "decoy"},
        {"the converted file opened for writing", "JAROKONV_TEST_OPEN_FOR_WRITING", "R.AMB"},
    };
    for (const auto& other : cases) {
        SCOPED_TRACE(other.what);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);
        // The first run produces the converted R.AMB and its backup, which the restore then works
        // on.
        ASSERT_EQ(RunAmconv({"R.AMB"}, folder).exitStatus, 0);
        const std::string converted = ReadBytes(PathIn(folder, "R.AMB"));
        WriteBytes(PathIn(folder, "decoy"), "not the report");
        // Only the decoy case changes what the backup holds afterwards.
        const bool replaced = std::string(other.file) == "decoy";

        const ProgramResult result = RunRestoreWithOtherProgram(folder, other.variable, Argument(folder, other.file));

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        // Either interference makes the restore refuse, with the backup-to-report pair named.
        EXPECT_EQ(result.standardError,
                  "amconv: R_OLD.AMB -> R.AMB: I/O error 32. Another program has the file open for writing, or "
                  "changed it: wait until it is closed.\n");
        // After the failed swap, the converted file is back under R.AMB.
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == converted) << "the converted file was not put back";
        // When the decoy was moved in, it stays as R_OLD.AMB. Otherwise the original remains the
        // backup.
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R_OLD.AMB")) == (replaced ? "not the report" : sample));
    }
}

// On a file system that cannot swap two names in one step, --restore moves the converted file aside, renames
// the backup back and removes the file aside. Another program saving a file under the report's name at any
// step costs no file: either the restore completes, or every file stays, the one aside named.
TEST(Amconv, RestoreWithoutASwapNeverLosesAFileWhateverAnotherProgramDoes)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    // The library acts before the given step of the restore done without a swap, and creates the
    // file named by JAROKONV_TEST_CREATE.
    for (const char* step : {"0", "1", "2", "3"}) {
        SCOPED_TRACE(std::string("another program acts before step ") + step);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);
        ASSERT_EQ(RunAmconv({"R.AMB"}, folder).exitStatus, 0);
        const std::string converted = ReadBytes(PathIn(folder, "R.AMB"));
        setenv("LD_PRELOAD", NO_EXCHANGE_PATH, 1);
        setenv("JAROKONV_TEST_ACT_BEFORE", step, 1);
        setenv("JAROKONV_TEST_CREATE", Argument(folder, "R.AMB").c_str(), 1);

        const ProgramResult result = RunAmconv({"--restore", "R.AMB"}, folder);

        // Removed at once, so the checks below and the next step's conversion run without the
        // library.
        unsetenv("LD_PRELOAD");
        unsetenv("JAROKONV_TEST_ACT_BEFORE");
        unsetenv("JAROKONV_TEST_CREATE");
        // Only before step 2 is the report's name free, so the created file appears there.
        if (std::string(step) != "2") {
            // Before step 1 and 3 the report's name is taken, so the other program saves nothing.
            EXPECT_EQ(result.exitStatus, 0) << result.standardError;
            EXPECT_EQ(result.standardOutput, "Restored: R.AMB\n");
            EXPECT_EQ(ReportNames(folder), (std::vector<std::string>{"R.AMB"}));
            EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == sample);
            // After a complete restore no file starting with "~JK", the aside name, may be left
            // behind.
            for (const NativeString& name : FolderContents(folder.Path()))
                EXPECT_NE(name.rfind("~JK", 0), 0u) << "the file aside was left: " << name;
            continue;
        }
        // Its file took the name while the converted file was aside: the backup stays, and so does the
        // converted file, under the name the message gives.
        EXPECT_EQ(result.exitStatus, 1);
        std::smatch aside;
        ASSERT_TRUE(std::regex_match(
            result.standardError, aside,
            std::regex("amconv: R_OLD\\.AMB -> R\\.AMB: I/O error 80\\. A file of that name "
                       "exists already\\. The converted file is left as (~JK[0-9A-F]{8}0\\.tmp)\\.\n")))
            << result.standardError;
        EXPECT_EQ(ReadBytes(PathIn(folder, "R.AMB")), "planted");
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R_OLD.AMB")) == sample);
        EXPECT_TRUE(ReadBytes(PathIn(folder, aside[1].str())) == converted);
    }
}

// An ext4 image mounted through FUSE (fuse2fs), whose renames can neither swap two names nor refuse to
// replace: the restore's own way without a swap, and the link and unlink in place of a rename that never
// replaces, on a real file system. Unmounted again whatever happens.
class FuseFileSystem {
public:
    // The image and the mount point live inside the TempFolder.
    explicit FuseFileSystem(const TempFolder& folder)
        : image_(Argument(folder, "ext4.img")), mountPoint_(Argument(folder, "mounted"))
    {
        // Without root, /dev/fuse or fuse2fs, refusal_ holds the reason and nothing is mounted.
        if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0 || access("/usr/bin/fuse2fs", X_OK) != 0) {
            refusal_ = "needs root, /dev/fuse and fuse2fs";
            return;
        }
        mkdir(mountPoint_.c_str(), 0755);
        // Creates a 16 MiB image, formats it as ext4 and mounts it. fakeroot gives files root's
        // ownership inside the image.
        const std::string commands = "truncate -s 16M '" + image_ + "' && mke2fs -F -q '" + image_ + "' && fuse2fs '" +
                                     image_ + "' '" + mountPoint_ + "' -o fakeroot";
        // A nonzero status from any of the three commands leaves a reason in refusal_, which keeps
        // the destructor from unmounting.
        if (std::system(commands.c_str()) != 0)
            refusal_ = "fuse2fs could not mount an image";
    }
    ~FuseFileSystem()
    {
        // Unmounts only what the constructor mounted.
        if (refusal_.empty())
            umount2(mountPoint_.c_str(), 0);
    }
    // Empty when the file system is mounted; otherwise the reason to skip.
    const std::string& Refusal() const { return refusal_; }
    const std::string& Path() const { return mountPoint_; }

private:
    std::string image_;
    std::string mountPoint_;
    // Empty exactly when the mount succeeded.
    std::string refusal_;
};

// On FUSE, with another program saving a file under the report's name before each of the restore's steps in
// turn: the original is always under one of its two names, the converted file is removed only when the
// restore completes, and the other program's file is never removed.
TEST(Amconv, RestoreOnFuseNeverLosesAFileWhateverAnotherProgramDoes)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string converted = ReferenceConversion(sample, RecordLayout::EndPadded);
    int stopped = 0;
    // The library acts before each of steps 0 through 6 in turn, each in a new folder and a new
    // mount.
    for (int step = 0; step <= 6; ++step) {
        SCOPED_TRACE("another program acts before step " + std::to_string(step));
        TempFolder folder;
        // Declared after folder, so it is destroyed first: the image is unmounted before the
        // folder is removed.
        FuseFileSystem fuse(folder);
        // GTEST_SKIP returns from the whole test, so a missing requirement skips every step.
        if (!fuse.Refusal().empty())
            GTEST_SKIP() << fuse.Refusal();
        const std::string report = fuse.Path() + "/R.AMB";
        WriteBytes(report, sample);
        // RunProgram is called directly with the mount point as working folder, because RunAmconv
        // takes a TempFolder.
        ASSERT_EQ(RunProgram(AmconvProgram(), {"R.AMB"}, fuse.Path()).exitStatus, 0);
        setenv("LD_PRELOAD", NO_EXCHANGE_PATH, 1);
        setenv("JAROKONV_TEST_ACT_BEFORE", std::to_string(step).c_str(), 1);
        setenv("JAROKONV_TEST_CREATE", report.c_str(), 1);

        const ProgramResult result = RunProgram(AmconvProgram(), {"--restore", "R.AMB"}, fuse.Path());

        unsetenv("LD_PRELOAD");
        unsetenv("JAROKONV_TEST_ACT_BEFORE");
        unsetenv("JAROKONV_TEST_CREATE");
        // The bytes of every file on the file system except ext4's lost+found and the capture
        // files.
        std::vector<std::string> held;
        for (const NativeString& name : FolderContents(fuse.Path()))
            if (name != "lost+found" && name.find(".capture") == std::string::npos)
                held.push_back(ReadBytes(fuse.Path() + "/" + name));
        // holds demands exactly one copy: none means a file was lost, two mean one was duplicated.
        auto holds = [&held](const std::string& bytes) { return std::count(held.begin(), held.end(), bytes) == 1; };
        EXPECT_TRUE(holds(sample)) << "the original is lost";
        // A complete restore leaves just the original under the report's name.
        if (result.exitStatus == 0) {
            EXPECT_TRUE(ReadBytes(report) == sample);
            EXPECT_EQ(held.size(), 1u) << "a file was left beside the restored original";
        } else {
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_TRUE(holds(converted)) << "the converted file is lost: " << result.standardError;
            EXPECT_TRUE(holds("planted")) << "the other program's file is lost";
            ++stopped;
        }
    }
    // At least one step must have been interrupted, or the steps were never exercised.
    EXPECT_GT(stopped, 0) << "the other program never came between the restore's steps";
}

// Runs amconv with a disk that loses the writes to `failing` (a file's or folder's name): its fsync fails
// with EIO (FailFsync.cpp).
ProgramResult RunAmconvWithFailingFlush(const std::vector<std::string>& arguments, const TempFolder& folder,
                                        const std::string& failing)
{
    // The library is preloaded as in the other runs; its variable names the file or folder whose
    // flush fails.
    setenv("LD_PRELOAD", FAIL_FSYNC_PATH, 1);
    setenv("JAROKONV_TEST_FAIL_FSYNC", failing.c_str(), 1);
    const ProgramResult result = RunAmconv(arguments, folder);
    // Unset in the reverse order they were set, before the result is returned.
    unsetenv("JAROKONV_TEST_FAIL_FSYNC");
    unsetenv("LD_PRELOAD");
    return result;
}

// The suffix after "amconv: NAME: " in every failed flush below; some cases add a sentence after
// it.
const std::string LostWrite =
    "I/O error 1117. The disk or drive could not be read or written: check it, or copy the files to another disk.";

TEST(Amconv, FlushThatFailsFailsTheFileWithTheOriginalBack)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const struct {
        const char* what;
        std::string failing;  // see FailFsync.cpp
        // True when the flush fails after the rename, so the run has to put the original back and
        // say so.
        bool renamed;
    } cases[] = {
        {"the original, before its rename", "R.AMB:1", false},
        {"the converted file", "R.AMB:2", true},
        {"the folder, after the rename", "", true},
    };
    for (const auto& flush : cases) {
        SCOPED_TRACE(flush.what);
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);
        // The folder case uses the TempFolder's last path component, since that is the name the
        // library matches.
        const std::string failing = flush.failing.empty() ? fs::path(folder.Path()).filename().string() : flush.failing;

        const ProgramResult result = RunAmconvWithFailingFlush({"R.AMB"}, folder, failing);

        EXPECT_EQ(result.exitStatus, 1);
        // No success line, whichever flush failed.
        EXPECT_EQ(result.standardOutput, "") << "a success was reported";
        // After the rename the run undoes itself, as after any other failure there.
        EXPECT_EQ(result.standardError,
                  "amconv: R.AMB: " + LostWrite + (flush.renamed ? " The original is back as R.AMB." : "") + "\n");
        // Only the original remains, under its own name, and no backup is left.
        EXPECT_EQ(ReportNames(folder), (std::vector<std::string>{"R.AMB"}));
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == sample);
    }
}

// A batch flushes its files a group at a time, after their conversions returned: a file whose flush fails
// there is undone all the same (its converted file removed, the original back under its name), and the
// others of the group are converted and reported. A second run then converts what was undone.
TEST(Amconv, FlushThatFailsInABatchUndoesThatFileAlone)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string converted = ReferenceConversion(sample, RecordLayout::EndPadded);
    const struct {
        const char* what;
        std::string failing;  // see FailFsync.cpp
        std::vector<std::string> undone;
    } cases[] = {
        // B.AMB's first flush is its original's write-out before the rename; the second, its converted file's.
        {"one converted file", "B.AMB:2", {"one/B.AMB"}},
        // The folder's flush makes every file of that folder stable: all of them fail with it.
        {"one folder", "one", {"one/A.AMB", "one/B.AMB"}},
    };
    for (const auto& flush : cases) {
        SCOPED_TRACE(flush.what);
        TempFolder folder;
        // Two folders, so a failed folder flush can be shown to affect one folder's files only.
        const std::vector<std::string> names = {"one/A.AMB", "one/B.AMB", "two/C.AMB"};
        fs::create_directory(PathIn(folder, "one"));
        fs::create_directory(PathIn(folder, "two"));
        for (const std::string& name : names)
            WriteBytes(PathIn(folder, name), sample);

        const ProgramResult result = RunAmconvWithFailingFlush(names, folder, flush.failing);

        EXPECT_EQ(result.exitStatus, 1);
        std::string expectedOutput;
        std::string expectedErrors;
        for (const std::string& name : names) {
            const bool undone = std::count(flush.undone.begin(), flush.undone.end(), name) == 1;
            // The backup name replaces the four-character ".AMB" with "_OLD.AMB", so "one/B.AMB"
            // gives "one/B_OLD.AMB".
            const std::string backup = name.substr(0, name.size() - 4) + "_OLD.AMB";
            if (undone) {
                expectedErrors += "amconv: " + name + ": " + LostWrite + " The original is back as " + name + ".\n";
                EXPECT_TRUE(ReadBytes(PathIn(folder, name)) == sample) << name;
                EXPECT_FALSE(FileExists(PathIn(folder, backup))) << backup;
            } else {
                expectedOutput += "Converted: " + name + "\n";
                EXPECT_TRUE(ReadBytes(PathIn(folder, name)) == converted) << name;
                EXPECT_TRUE(ReadBytes(PathIn(folder, backup)) == sample) << backup;
            }
        }
        // The count at the end counts a file as converted only once its flush passed.
        const std::size_t undone = flush.undone.size();
        // For one undone file the summary reads 2 converted, 1 failed; for the folder case, 1
        // converted, 2 failed.
        expectedErrors +=
            "amconv: " + std::to_string(names.size() - undone) + " converted, " + std::to_string(undone) + " failed\n";
        EXPECT_EQ(result.standardOutput, expectedOutput);
        EXPECT_EQ(result.standardError, expectedErrors);

        // A second run without the library converts the undone files and skips the converted ones.
        const ProgramResult again = RunAmconv(names, folder);
        EXPECT_EQ(again.exitStatus, 0) << again.standardError;
        for (const std::string& name : names)
            EXPECT_TRUE(ReadBytes(PathIn(folder, name)) == converted) << name;
    }
}

// A run killed before its flush leaves a pair that matches but may not be on the disk: a second run
// flushes such a pair before it passes over it as converted, and a lone backup that --restore renames back.
TEST(Amconv, PairPassedOverOrRestoredIsFlushedFirst)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    {
        SCOPED_TRACE("a converted pair, skipped");
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);
        ASSERT_EQ(RunAmconv({"R.AMB"}, folder).exitStatus, 0);
        const std::string converted = ReadBytes(PathIn(folder, "R.AMB"));
        // The pair is already converted. When its backup's flush fails, the run reports the
        // failure rather than skipping the pair.
        const ProgramResult result = RunAmconvWithFailingFlush({"R.AMB"}, folder, "R_OLD.AMB");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardError, "amconv: R.AMB: " + LostWrite + "\n");
        // A flush failure on a pair that is passed over changes neither file.
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == converted);
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R_OLD.AMB")) == sample);
    }
    {
        SCOPED_TRACE("a lone backup, restored");
        TempFolder folder;
        // Only the backup exists, so --restore renames it back to R.AMB and then flushes the
        // folder, which fails.
        WriteBytes(PathIn(folder, "R_OLD.AMB"), sample);
        const ProgramResult result =
            RunAmconvWithFailingFlush({"--restore", "R.AMB"}, folder, fs::path(folder.Path()).filename().string());
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        // The rename back is not undone: the original is kept as R.AMB, the only file left.
        EXPECT_EQ(result.standardError,
                  "amconv: R_OLD.AMB -> R.AMB: " + LostWrite + " The original is kept as R.AMB.\n");
        EXPECT_EQ(ReportNames(folder), (std::vector<std::string>{"R.AMB"}));
    }
}

// A file converted earlier in the same batch is still held open for its flush when a later task opens it:
// the later task waits for that flush instead of taking it for another program's file (I/O error 32).
TEST(Amconv, FileConvertedEarlierInTheBatchIsTakenUpAfterItsFlush)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string converted = ReferenceConversion(sample, RecordLayout::EndPadded);
    {
        SCOPED_TRACE("a name given twice");
        TempFolder folder;
        WriteBytes(PathIn(folder, "A.AMB"), sample);
        // The second mention of A.AMB must find the pair converted and skip it, rather than fail
        // with I/O error 32.
        const ProgramResult result = RunAmconv({"A.AMB", "A.AMB"}, folder);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardOutput, "Converted: A.AMB\n");
        EXPECT_EQ(
            result.standardError,
            "amconv: A.AMB: skipped: converted already; use --force to convert it\namconv: 1 converted, 1 skipped\n");
        EXPECT_TRUE(ReadBytes(PathIn(folder, "A.AMB")) == converted);
    }
    {
        SCOPED_TRACE("-n: a new file converted on");
        TempFolder folder;
        WriteBytes(PathIn(folder, "A.AMB"), sample);
        // B.AMB is created by the first pair and then read by the second, so C.AMB holds a
        // conversion of a conversion.
        const ProgramResult result = RunAmconv({"-n", "A.AMB", "B.AMB", "B.AMB", "C.AMB"}, folder);
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_EQ(result.standardOutput, "Converted: A.AMB -> B.AMB\nConverted: B.AMB -> C.AMB\n");
        EXPECT_TRUE(ReadBytes(PathIn(folder, "B.AMB")) == converted);
        EXPECT_TRUE(ReadBytes(PathIn(folder, "C.AMB")) == ReferenceConversion(converted, RecordLayout::EndPadded));
    }
}

// A batch holds each group's files open until their flush; with few descriptors allowed the groups are
// smaller, and no file fails for want of one (EMFILE, "Too many open files").
TEST(Amconv, BatchStaysWithinTheDescriptorLimit)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    TempFolder folder;
    // At most 48 descriptors, fewer than the 60 files, so the files cannot all be held open in one
    // group.
    std::vector<std::string> arguments = {"--nofile=48", AmconvProgram().native()};
    for (int i = 0; i < 60; ++i) {
        const std::string name = "R" + std::to_string(i) + ".AMB";
        WriteBytes(PathIn(folder, name), sample);
        arguments.push_back(name);
    }

    const ProgramResult result = RunProgram("/usr/bin/prlimit", arguments, folder.Path());

    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    // One result line per file: all 60 were converted.
    EXPECT_EQ(std::count(result.standardOutput.begin(), result.standardOutput.end(), '\n'), 60);
    // The last file is checked as well, since it belongs to the last group.
    EXPECT_TRUE(ReadBytes(PathIn(folder, "R59.AMB")) == ReferenceConversion(sample, RecordLayout::EndPadded));
}

TEST(Amconv, FlushThatFailsFailsANewFileAndARestore)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    {
        SCOPED_TRACE("-n: the new file is removed again");
        TempFolder folder;
        WriteBytes(PathIn(folder, "IN.AMB"), sample);
        // The new file's flush fails, so OUT.AMB is removed and IN.AMB keeps its bytes.
        const ProgramResult result = RunAmconvWithFailingFlush({"-n", "IN.AMB", "OUT.AMB"}, folder, "OUT.AMB");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, "amconv: IN.AMB -> OUT.AMB: " + LostWrite + "\n");
        EXPECT_FALSE(FileExists(PathIn(folder, "OUT.AMB")));
        EXPECT_TRUE(ReadBytes(PathIn(folder, "IN.AMB")) == sample);
    }
    {
        SCOPED_TRACE("--restore: the original is back under the report's name");
        TempFolder folder;
        WriteBytes(PathIn(folder, "R.AMB"), sample);
        ASSERT_EQ(RunAmconv({"R.AMB"}, folder).exitStatus, 0);
        // After the swap, the flush of R.AMB fails. The original stays under R.AMB and the failure
        // is reported.
        const ProgramResult result = RunAmconvWithFailingFlush({"--restore", "R.AMB"}, folder, "R.AMB");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError,
                  "amconv: R_OLD.AMB -> R.AMB: " + LostWrite + " The original is kept as R.AMB.\n");
        EXPECT_TRUE(ReadBytes(PathIn(folder, "R.AMB")) == sample);
    }
}

#endif

}  // namespace
