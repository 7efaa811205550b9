// End-to-end tests of amconv's output on POSIX: names with control characters, a closed standard output
// and the progress bar on a terminal.

#include "rules/RecordRules.h"
#include "ReferenceConversion.h"
#include "AmconvRun.h"
#include "RunProgram.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Windows allows no control characters in file names; there the per-file loop's own test covers them.
TEST(Amconv, ControlCharactersInNamesAreShownEscaped)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "two\nlines.AMB"), "header\r\n");
    const std::string missing = Argument(folder, "gone\x1b[2J.AMB");

    const ProgramResult result = RunAmconv({Argument(folder, "two\nlines.AMB"), missing}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Converted: " + Argument(folder, "two\\nlines.AMB") + NewLine);
    EXPECT_EQ(result.standardError, "amconv: " + Argument(folder, "gone\\x1b[2J.AMB") +
                                        ": The specified file was not found. " + FileNotFoundHint + NewLine +
                                        "amconv: 1 converted, 1 failed" + NewLine);
}

TEST(Amconv, ClosedStandardOutputIsReportedOnceAndEveryFileIsStillConverted)
{
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AM1"));
    for (const char* name : {"a.AM1", "b.AM1", "c.AM1"}) {
        WriteBytes(PathIn(folder, name), sample);
    }

    const ProgramResult result = RunWithClosedOutput(AmconvProgram(), {"a.AM1", "b.AM1", "c.AM1"}, folder.Path());

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError,
              "amconv: cannot write to standard output: results are lost, but every file is still processed.\n"
              "amconv: 3 converted\n");
    for (const char* name : {"a.AM1", "b.AM1", "c.AM1"}) {
        EXPECT_TRUE(ReadBytes(PathIn(folder, name)) == ReferenceConversion(sample, RecordLayout::Column195)) << name;
    }
}

// The text of each drawing of the bar: what lies between carriage returns, CR LF line ends left out.
std::vector<std::string> DrawnLines(const std::string& terminal)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char c : terminal) {
        if (c == '\r' || c == '\n') {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

TEST(Amconv, ProgressFitsANarrowTerminalAndSaysWhichFileOfHowMany)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "A.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));
    WriteBytes(PathIn(folder, "B.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));

    for (const unsigned short columns : {30, 20, 8}) {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        TempFolder run;
        WriteBytes(PathIn(run, "A.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));
        WriteBytes(PathIn(run, "B.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));

        const ProgramResult result = RunWithTerminalError(AmconvProgram(), {"A.AMB", "B.AMB"}, run.Path(), columns);

        EXPECT_EQ(result.exitStatus, 0);
        bool first = false;
        bool second = false;
        for (const std::string& line : DrawnLines(result.standardError)) {
            if (line.rfind("amconv: ", 0) == 0)
                continue;  // the summary: a line of text after the bar is gone
            EXPECT_LT(line.size(), columns) << "'" << line << "' does not fit";
            first = first || line.find("(1/2)") != std::string::npos;
            second = second || line.find("(2/2)") != std::string::npos;
        }
        if (columns >= 20) {
            EXPECT_TRUE(first && second) << "the bar does not say which file it shows";
        }
    }
    // 30 columns hold the label, a bar of 16 and the percentage in 29.
    const ProgramResult wide = RunWithTerminalError(AmconvProgram(), {"A.AMB", "B.AMB"}, folder.Path(), 30);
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
    EXPECT_TRUE(std::adjacent_find(percentages.begin(), percentages.end(), std::greater_equal<int>()) ==
                percentages.end())
        << "a percentage was drawn twice or went back";
    EXPECT_LE(percentages.size(), 101u);
    // Last comes the clearing: blanks over the bar, and the cursor back at the start of the line.
    EXPECT_TRUE(std::regex_search(result.standardError, std::regex(R"(100%\r {47}\r$)")))
        << "the bar was not cleared at the end";
}

// --quiet asks for failures alone and --json keeps standard error for them: neither draws on the terminal.
TEST(Amconv, DrawsNoProgressUnderQuietOrJson)
{
    for (const char* option : {"--quiet", "-q", "--json"}) {
        SCOPED_TRACE(option);
        TempFolder folder;
        WriteBytes(PathIn(folder, "MINTA01.AMB"), ReadBytes(SampleFile("MINTA01.AMB")));

        const ProgramResult result = RunWithTerminalError(AmconvProgram(), {option, "MINTA01.AMB"}, folder.Path());

        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardError, "");
    }
}

}  // namespace
