// End-to-end tests of amconv --info: it describes each file and changes nothing.

#include "rules/RecordRules.h"
#include "ReferenceConversion.h"
#include "AmconvRun.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

// Runs amconv --info once over eleven sample and hand-made reports in a reports/ folder, then
// checks that each file gets one line, in argument order, with the text its InfoCase expects after
// "name: ", and that standard error ends with the count described. It also checks that no file was
// renamed, created or changed. InfoCase pairs a file's name and bytes with that expected text. A
// second test gives a missing file first and checks that it is reported as a conversion would
// report it, that the next file is still described, and that the exit status becomes 1.
struct InfoCase {
    const char* name;
    std::string bytes;
    const char* description;  // what --info prints after the name
};

TEST(Amconv, InfoDescribesEachFileAndChangesNothing)
{
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string am1 = ReadBytes(SampleFile("MINTA01.AM1"));
    // The reference conversion with blanks at the end turns the 254-character records into the
    // 265-character ones that --info calls "looks converted".
    const std::string convertedAmb = ReferenceConversion(amb, RecordLayout::EndPadded);
    // The first 150 records converted, the other 150 not: a run that stopped halfway, put together by hand.
    const std::string halfConverted =
        convertedAmb.substr(0, StartOfLine(convertedAmb, 159)) + amb.substr(StartOfLine(amb, 159));
    // Every CRLF becomes LF, so all 288 line breaks (8 header lines plus 280 records) are counted
    // as LF in the expected text.
    const std::string lineFeedsOnly = std::regex_replace(am1, std::regex("\r\n"), "\n");
    // Exactly eight header lines, so whatever follows counts as records, as in tiny.AMB and
    // odd.AM1.
    const std::string eightHeaderLines = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\n";
    // The extension decides the layout named in each line: .AMB files get "blanks at the end" and
    // .AM1 files "blanks before column 195", whatever their bytes.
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
         "8 header lines, 300 records (254 characters), blanks at the end, not converted, end mark at byte 77111"},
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
    CreateFolder(PathIn(folder, "reports"));
    std::vector<std::string> arguments = {"--info"};
    std::vector<std::string> expectedLines;
    std::vector<NativeString> names;
    // Files are written and named with the reports/ prefix, so each expected line carries it,
    // while names keeps the bare names to compare with the folder listing.
    for (const InfoCase& c : cases) {
        WriteBytes(PathIn(folder, "reports/" + std::string(c.name)), c.bytes);
        arguments.push_back("reports/" + std::string(c.name));
        expectedLines.push_back("reports/" + std::string(c.name) + ": " + c.description);
        names.push_back(FromUtf8(c.name));
    }

    const ProgramResult result = RunAmconv(arguments, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "amconv: " + std::to_string(cases.size()) + " described" + NewLine);
    EXPECT_EQ(OutputLines(result.standardOutput), expectedLines);
    // The listing is compared with a sorted list of the eleven names, so any extra or missing name
    // fails.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FolderContents(PathIn(folder, "reports")), names) << "a file was renamed or created";
    for (const InfoCase& c : cases) {
        EXPECT_TRUE(ReadBytes(PathIn(folder, "reports/" + std::string(c.name))) == c.bytes) << c.name << " was changed";
    }
}

TEST(Amconv, InfoReportsAFileItCannotReadAsAConversionDoesAndGoesOn)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "R.AMB"), "h1\r\n");

    // missing.AMB comes first so that its failure must not stop R.AMB from being described.
    const ProgramResult result = RunAmconv({"--info", "missing.AMB", "R.AMB"}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    // A single header line with no records gives 0 records and "cannot tell".
    EXPECT_EQ(result.standardOutput, "R.AMB: 1 header line, 0 records, blanks at the end, cannot tell" + NewLine);
    EXPECT_EQ(result.standardError, "amconv: missing.AMB: The specified file was not found. " + FileNotFoundHint + NewLine +
                                        "amconv: 1 described, 1 failed" + NewLine);
}

}  // namespace
