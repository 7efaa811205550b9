// End-to-end tests of the amconv program: it is started as a separate process on real files.

#include "RunProgram.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
const std::string NewLine = "\r\n";

// amconv.exe is built beside this test program.
fs::path AmconvProgram()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path() / "amconv.exe";
}
#else
const std::string NewLine = "\n";

fs::path AmconvProgram()
{
    return AMCONV_PATH;
}
#endif

fs::path SampleFile(const std::string& name)
{
    return fs::path(SAMPLES_DIR) / name;
}

ProgramResult RunAmconv(const std::vector<std::string>& arguments, const TestFolder& folder)
{
    return RunProgram(AmconvProgram(), arguments, folder.Path());
}

// What a well-formed sample (CR LF after every line) must become, worked out with plain substrings:
// eight header lines as they are, then each record with blanks after columns 9, 14 and 23 and eight
// blanks at its end (".AMB") or before column 195 (any other name).
std::string ExpectedConversion(const std::string& report, bool endPadded)
{
    const std::string eightBlanks(8, ' ');
    std::string converted;
    int lineNumber = 0;
    for (std::size_t start = 0; start < report.size();) {
        const std::size_t end = report.find("\r\n", start);
        std::string line = report.substr(start, end - start);
        start = end + 2;
        if (++lineNumber > 8) {
            const std::string head =
                line.substr(0, 9) + " " + line.substr(9, 5) + " " + line.substr(14, 9) + " ";
            line = endPadded ? head + line.substr(23) + eightBlanks
                             : head + line.substr(23, 171) + eightBlanks + line.substr(194);
        }
        converted += line + "\r\n";
    }
    return converted;
}

struct SampleCase {
    const char* name;
    const char* backupName;
    bool endPadded;
};

class AmconvSample : public testing::TestWithParam<SampleCase> {};

TEST_P(AmconvSample, ConvertsInPlaceAndKeepsTheOriginalAsBackup)
{
    const SampleCase sample = GetParam();
    TestFolder folder;
    const std::string original = ReadBytes(SampleFile(sample.name));
    WriteBytes(folder / sample.name, original);

    const ProgramResult result = RunAmconv({Utf8(folder / sample.name)}, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "A " + std::string(sample.name) + " elkészült." + NewLine);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(ReadBytes(folder / sample.backupName), original);
    const std::string converted = ReadBytes(folder / sample.name);
    EXPECT_EQ(converted.size(), original.size() + 11 * (std::count(original.begin(), original.end(), '\n') - 8));
    EXPECT_TRUE(converted == ExpectedConversion(original, sample.endPadded))
        << "the converted " << sample.name << " differs from the expected bytes";
}

INSTANTIATE_TEST_SUITE_P(Samples, AmconvSample,
                         testing::Values(SampleCase{"MINTA01.AMB", "MINTA01_OLD.AMB", true},
                                         SampleCase{"MINTA01.AM1", "MINTA01_OLD.AM1", false}),
                         [](const testing::TestParamInfo<SampleCase>& info) {
                             return std::string(info.param.endPadded ? "EndPadded" : "Column195");
                         });

TEST(Amconv, NamesTheFileWithItsAccentsAfterTheLastSeparator)
{
    TestFolder folder;
    const std::string name = "ÁRVÍZTŰRŐ tükörfúrógép ŐÜÖ.AMB";
    WriteBytes(folder / name, ReadBytes(SampleFile("MINTA01.AMB")));

    const ProgramResult result = RunAmconv({Utf8(folder / name)}, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "A " + name + " elkészült." + NewLine);
    EXPECT_TRUE(fs::exists(folder / "ÁRVÍZTŰRŐ tükörfúrógép ŐÜÖ_OLD.AMB"));
}

TEST(Amconv, ReportsFailedFilesAndGoesOnWithTheOthers)
{
    TestFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AM1"));
    WriteBytes(folder / "first.AMB", sample);
    WriteBytes(folder / "taken.AM1", "report\r\n");
    WriteBytes(folder / "taken_OLD.AM1", "earlier backup\r\n");
    WriteBytes(folder / "last.AM1", sample);
    const std::string missing = Utf8(folder / "missing.AMB");
    const std::string taken = Utf8(folder / "taken.AM1");

    const ProgramResult result =
        RunAmconv({Utf8(folder / "first.AMB"), missing, taken, Utf8(folder / "last.AM1")}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput,
              "A first.AMB elkészült." + NewLine + "A last.AM1 elkészült." + NewLine);
    EXPECT_EQ(result.standardError, "amconv: " + missing + ": The specified file was not found." + NewLine +
                                        "amconv: " + taken +
                                        ": I/O error 183. The backup exists already: the file was probably "
                                        "converted before." + NewLine);
    // The failure in the middle stopped neither file around it, and changed nothing of its own.
    EXPECT_TRUE(ReadBytes(folder / "first.AMB") == ExpectedConversion(sample, true));
    EXPECT_TRUE(ReadBytes(folder / "last.AM1") == ExpectedConversion(sample, false));
    EXPECT_EQ(ReadBytes(folder / "taken.AM1"), "report\r\n");
    EXPECT_EQ(ReadBytes(folder / "taken_OLD.AM1"), "earlier backup\r\n");
    EXPECT_FALSE(fs::exists(folder / "missing.AMB"));
    EXPECT_FALSE(fs::exists(folder / "missing_OLD.AMB"));
}

TEST(Amconv, UsageErrorsExitWithTwoAndConvertNothing)
{
    const std::vector<std::vector<std::string>> usageErrors = {
        {},
        {"--"},
        {"-x", "report.AMB"},
        {"report.AMB", "--verbose"},
        {"--help=all"},
        {"-n", "report.AMB"},
        {"--new-file", "report.AMB", "a.AMB", "b.AMB"},
        {"--info", "-n", "report.AMB", "copy.AMB"},
    };
    for (const auto& arguments : usageErrors) {
        TestFolder folder;
        WriteBytes(folder / "report.AMB", "header\r\n");
        std::string shown;
        for (const std::string& argument : arguments) {
            shown += " '" + argument + "'";
        }
        SCOPED_TRACE("amconv" + shown);

        const ProgramResult result = RunAmconv(arguments, folder);

        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError.rfind("amconv: ", 0), 0u) << result.standardError;
        EXPECT_NE(result.standardError.find("--help"), std::string::npos) << result.standardError;
        EXPECT_EQ(ReadBytes(folder / "report.AMB"), "header\r\n");
        EXPECT_FALSE(fs::exists(folder / "report_OLD.AMB"));
    }
}

TEST(Amconv, DoubleDashMakesEveryLaterArgumentAFile)
{
    TestFolder folder;
    WriteBytes(folder / "--help.AMB", "header\r\n");
    WriteBytes(folder / "-x.AM1", "header\r\n");

    const ProgramResult result = RunAmconv({"--", "--help.AMB", "-x.AM1"}, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "A --help.AMB elkészült." + NewLine + "A -x.AM1 elkészült." + NewLine);
    EXPECT_TRUE(fs::exists(folder / "--help_OLD.AMB"));
    EXPECT_TRUE(fs::exists(folder / "-x_OLD.AM1"));
}

// The lines of a program's standard output.
std::vector<std::string> OutputLines(const std::string& output)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = output.find(NewLine, start);
        lines.push_back(output.substr(start, end - start));
        start = end == std::string::npos ? output.size() : end + NewLine.size();
    }
    return lines;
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

struct InfoCase {
    const char* name;
    std::string bytes;
    const char* description;  // what --info prints after the name
};

TEST(Amconv, InfoDescribesEachFileAndChangesNothing)
{
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string am1 = ReadBytes(SampleFile("MINTA01.AM1"));
    const std::string convertedAmb = ExpectedConversion(amb, true);
    // The first 150 records converted, the other 150 not: a run that stopped halfway, put together by hand.
    const std::string halfConverted = convertedAmb.substr(0, StartOfLine(convertedAmb, 159)) +
                                      amb.substr(StartOfLine(amb, 159));
    const std::string lineFeedsOnly = std::regex_replace(am1, std::regex("\r\n"), "\n");
    const std::string eightHeaderLines = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\n";
    const std::vector<InfoCase> cases = {
        {"MINTA01.AMB", amb, "8 header lines, 300 records (254 characters), blanks at the end, not converted"},
        {"converted.AMB", convertedAmb,
         "8 header lines, 300 records (265 characters), blanks at the end, looks converted"},
        {"converted.AM1", ExpectedConversion(am1, false),
         "8 header lines, 280 records (265 characters), blanks before column 195, looks converted"},
        {"half.AMB", halfConverted,
         "8 header lines, 300 records (254 to 265 characters), blanks at the end, partly converted (150 of 300 "
         "records)"},
        {"lf.AM1", lineFeedsOnly,
         "8 header lines, 280 records (254 characters), blanks before column 195, not converted, 288 LF line "
         "breaks"},
        {"endmark.AMB", amb + "\x1A" "old tail\r\n",
         "8 header lines, 300 records (254 characters), blanks at the end, not converted, end mark at byte 77110"},
        {"header.AMB", "h1\r\nh2\r\nh3", "3 header lines, 0 records, blanks at the end, cannot tell, no line break "
                                         "at the end"},
        {"one.AM1", "only line\n", "1 header line, 0 records, blanks before column 195, cannot tell, 1 LF line break"},
        {"empty.AMB", "", "0 header lines, 0 records, blanks at the end, cannot tell"},
        {"tiny.AMB", eightHeaderLines + "x\r\n", "8 header lines, 1 record (1 character), blanks at the end, not "
                                                 "converted"},
        {"odd.AM1", eightHeaderLines + "a\rb\x1A" "c",
         "8 header lines, 2 records (1 to 2 characters), blanks before column 195, not converted, 1 lone CR, 1 end "
         "mark read as a line break, no line break at the end"},
    };
    TestFolder folder;
    fs::create_directory(folder / "reports");
    std::vector<std::string> arguments = {"--info"};
    std::vector<std::string> expectedLines;
    std::vector<std::string> names;
    for (const InfoCase& c : cases) {
        WriteBytes(folder / "reports" / c.name, c.bytes);
        arguments.push_back("reports/" + std::string(c.name));
        expectedLines.push_back("reports/" + std::string(c.name) + ": " + c.description);
        names.push_back(c.name);
    }

    const ProgramResult result = RunAmconv(arguments, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(OutputLines(result.standardOutput), expectedLines);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FileNames(folder / "reports"), names) << "a file was renamed or created";
    for (const InfoCase& c : cases) {
        EXPECT_TRUE(ReadBytes(folder / "reports" / c.name) == c.bytes) << c.name << " was changed";
    }
}

TEST(Amconv, InfoReportsAFileItCannotReadAsAConversionDoesAndGoesOn)
{
    TestFolder folder;
    WriteBytes(folder / "R.AMB", "h1\r\n");

    const ProgramResult result = RunAmconv({"--info", "missing.AMB", "R.AMB"}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "R.AMB: 1 header line, 0 records, blanks at the end, cannot tell" + NewLine);
    EXPECT_EQ(result.standardError, "amconv: missing.AMB: The specified file was not found." + NewLine);
}

TEST(Amconv, NewFileIsTheInPlaceConversionAndTheInputStaysAsItWas)
{
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string am1 = ReadBytes(SampleFile("MINTA01.AM1"));
    TestFolder inPlace;
    WriteBytes(inPlace / "A.AMB", amb);
    WriteBytes(inPlace / "B.AM1", am1);
    ASSERT_EQ(RunAmconv({"A.AMB", "B.AM1"}, inPlace).exitStatus, 0);
    TestFolder folder;
    fs::create_directory(folder / "reports");
    WriteBytes(folder / "reports" / "A.AMB", amb);
    WriteBytes(folder / "reports" / "B.AM1", am1);

    // The layout follows the input's name: B2.AMB gets the records of an .AM1 file.
    const ProgramResult result = RunAmconv({"-n", "reports/A.AMB", "reports/A2.AMB", "--new-file", "reports/B.AM1",
                                            "reports/B2.AMB"},
                                           folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "A A2.AMB elkészült." + NewLine + "A B2.AMB elkészült." + NewLine);
    EXPECT_EQ(result.standardError, "");
    EXPECT_TRUE(ReadBytes(folder / "reports" / "A2.AMB") == ReadBytes(inPlace / "A.AMB"));
    EXPECT_TRUE(ReadBytes(folder / "reports" / "B2.AMB") == ReadBytes(inPlace / "B.AM1"));
    EXPECT_TRUE(ReadBytes(folder / "reports" / "A.AMB") == amb);
    EXPECT_TRUE(ReadBytes(folder / "reports" / "B.AM1") == am1);
    EXPECT_EQ(FileNames(folder / "reports"), (std::vector<std::string>{"A.AMB", "A2.AMB", "B.AM1", "B2.AMB"}))
        << "a backup or another file was made";
}

TEST(Amconv, NewFileNeverReplacesAFileThatExists)
{
    TestFolder folder;
    WriteBytes(folder / "A.AMB", "h1\r\n");
    WriteBytes(folder / "taken.AMB", "someone's\r\n");

    const ProgramResult result =
        RunAmconv({"-n", "A.AMB", "taken.AMB", "A.AMB", "A.AMB", "A.AMB", "A2.AMB"}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "A A2.AMB elkészült." + NewLine);
    const std::string exists = ": I/O error 80. A file of that name exists already." + NewLine;
    EXPECT_EQ(result.standardError,
              "amconv: A.AMB -> taken.AMB" + exists + "amconv: A.AMB -> A.AMB" + exists);
    EXPECT_EQ(ReadBytes(folder / "taken.AMB"), "someone's\r\n");
    EXPECT_EQ(ReadBytes(folder / "A.AMB"), "h1\r\n");
    EXPECT_EQ(ReadBytes(folder / "A2.AMB"), "h1\r\n");
}

TEST(Amconv, HelpAndVersionGoToStandardOutput)
{
    TestFolder folder;
    WriteBytes(folder / "report.AMB", "header\r\n");

    const ProgramResult help = RunAmconv({"--help", "report.AMB"}, folder);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.standardOutput.rfind("Usage: amconv [--] FILE..." + NewLine, 0), 0u) << help.standardOutput;
    EXPECT_EQ(help.standardError, "");
    EXPECT_FALSE(fs::exists(folder / "report_OLD.AMB")) << "--help converted a file";

    const ProgramResult version = RunAmconv({"--version"}, folder);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.standardOutput, "amconv 1.0.0" + NewLine);
    EXPECT_EQ(version.standardError, "");
}

#ifndef _WIN32
// Windows allows no control characters in file names; there the per-file loop's own test covers them.
TEST(Amconv, ControlCharactersInNamesAreShownEscaped)
{
    TestFolder folder;
    WriteBytes(folder / "two\nlines.AMB", "header\r\n");
    const std::string missing = Utf8(folder / "gone\x1b[2J.AMB");

    const ProgramResult result = RunAmconv({Utf8(folder / "two\nlines.AMB"), missing}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "A two\\nlines.AMB elkészült." + NewLine);
    EXPECT_EQ(result.standardError, "amconv: " + Utf8(folder / "gone\\x1b[2J.AMB") +
                                        ": The specified file was not found." + NewLine);
}

TEST(Amconv, ClosedStandardOutputIsReportedOnceAndEveryFileIsStillConverted)
{
    TestFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AM1"));
    for (const char* name : {"a.AM1", "b.AM1", "c.AM1"}) {
        WriteBytes(folder / name, sample);
    }

    const ProgramResult result = RunWithClosedOutput(AmconvProgram(), {"a.AM1", "b.AM1", "c.AM1"}, folder.Path());

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError,
              "amconv: cannot write to standard output: results are lost, but every file is still processed.\n");
    for (const char* name : {"a.AM1", "b.AM1", "c.AM1"}) {
        EXPECT_TRUE(ReadBytes(folder / name) == ExpectedConversion(sample, false)) << name;
    }
}

// Runs amconv with the stand-in for another program that acts right after the rename (SwapAfterRename.cpp).
ProgramResult RunAmconvWithOtherProgram(const std::vector<std::string>& arguments, const TestFolder& folder,
                                        const char* variable, const std::string& fileToMove)
{
    setenv("LD_PRELOAD", SWAP_AFTER_RENAME_PATH, 1);
    setenv(variable, fileToMove.c_str(), 1);
    const ProgramResult result = RunAmconv(arguments, folder);
    unsetenv(variable);
    unsetenv("LD_PRELOAD");
    return result;
}

TEST(Amconv, FileSlippedInAfterTheRenameIsNeverOverwritten)
{
    TestFolder folder;
    WriteBytes(folder / "R.AMB", "report\r\n");
    WriteBytes(folder / "planted", "someone else's");

    const ProgramResult result =
        RunAmconvWithOtherProgram({"R.AMB"}, folder, "JAROKONV_TEST_TO_REPORT", Utf8(folder / "planted"));

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, "amconv: R.AMB: I/O error 80. A file of that name exists already. "
                                    "The original is kept as R_OLD.AMB.\n");
    EXPECT_EQ(ReadBytes(folder / "R.AMB"), "someone else's");
    EXPECT_EQ(ReadBytes(folder / "R_OLD.AMB"), "report\r\n");
}

TEST(Amconv, BackupSwappedAfterTheRenameIsNotConverted)
{
    TestFolder folder;
    WriteBytes(folder / "R.AMB", "report\r\n");
    WriteBytes(folder / "decoy", "not the report");

    const ProgramResult result =
        RunAmconvWithOtherProgram({"R.AMB"}, folder, "JAROKONV_TEST_TO_BACKUP", Utf8(folder / "decoy"));

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, "amconv: R.AMB: I/O error 32. The file is in use by another program.\n");
    EXPECT_EQ(ReadBytes(folder / "R_OLD.AMB"), "not the report");
    EXPECT_FALSE(fs::exists(folder / "R.AMB")) << "a file was written from the wrong input";
}

TEST(Amconv, DrawsProgressOnATerminalOnlyWhenThePercentageChangesAndClearsIt)
{
    TestFolder folder;
    WriteBytes(folder / "MINTA01.AMB", ReadBytes(SampleFile("MINTA01.AMB")));

    const ProgramResult result = RunWithTerminalError(AmconvProgram(), {"MINTA01.AMB"}, folder.Path());

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "A MINTA01.AMB elkészült.\n");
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
    EXPECT_TRUE(std::adjacent_find(percentages.begin(), percentages.end(), std::greater_equal<int>()) ==
                percentages.end())
        << "a percentage was drawn twice or went back";
    EXPECT_LE(percentages.size(), 101u);
    // Last comes the clearing: blanks over the bar, and the cursor back at the start of the line.
    EXPECT_TRUE(std::regex_search(result.standardError, std::regex(R"(100%\r {47}\r$)")))
        << "the bar was not cleared at the end";
}

#endif

}  // namespace
