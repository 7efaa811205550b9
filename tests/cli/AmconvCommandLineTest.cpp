// End-to-end tests of amconv's command line: usage errors, `--` and --help/--version.

#include "AmconvRun.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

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
        {"report.AMB", "--lang"},
        {"-q", "--json", "report.AMB"},
    };
    for (const auto& arguments : usageErrors) {
        TempFolder folder;
        WriteBytes(PathIn(folder, "report.AMB"), "header\r\n");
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
        EXPECT_EQ(ReadBytes(PathIn(folder, "report.AMB")), "header\r\n");
        EXPECT_FALSE(FileExists(PathIn(folder, "report_OLD.AMB")));
    }
}

TEST(Amconv, UsageErrorsShowWhatWasTypedEscapedAsEveryNameIs)
{
    // A name with a newline would print a line of its own, an escape sequence would reach the terminal.
    const struct {
        std::vector<std::string> arguments;
        const char* expectedLine;
    } cases[] = {
        {{"--x\nconverted: R.AMB", "report.AMB"}, "amconv: unknown option '--x\\nconverted: R.AMB'"},
        {{"--lang=\x1b[2J", "report.AMB"}, "amconv: --lang takes hu or en, not '\\x1b[2J'"},
        {{"-n", "report.AMB", "copy.AMB", "\r\tlast"}, "'\\r\\tlast' has no OUT"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.expectedLine);
        TempFolder folder;
        const ProgramResult result = RunAmconv(each.arguments, folder);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_NE(result.standardError.find(each.expectedLine + NewLine), std::string::npos) << result.standardError;
        // Two lines (the error, then where to find help), each ended as the system ends lines, and nothing else
        // that moves the cursor.
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 2)
            << result.standardError;
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\r'), NewLine == "\r\n" ? 2 : 0)
            << result.standardError;
        EXPECT_EQ(result.standardError.find_first_of("\t\x1b"), std::string::npos) << result.standardError;
    }
}

TEST(Amconv, DoubleDashMakesEveryLaterArgumentAFile)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "--help.AMB"), "header\r\n");
    WriteBytes(PathIn(folder, "-x.AM1"), "header\r\n");

    const ProgramResult result = RunAmconv({"--", "--help.AMB", "-x.AM1"}, folder);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "Converted: --help.AMB" + NewLine + "Converted: -x.AM1" + NewLine);
    EXPECT_TRUE(FileExists(PathIn(folder, "--help_OLD.AMB")));
    EXPECT_TRUE(FileExists(PathIn(folder, "-x_OLD.AM1")));
}

TEST(Amconv, HelpAndVersionGoToStandardOutput)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "report.AMB"), "header\r\n");

    const ProgramResult help = RunAmconv({"--help", "report.AMB"}, folder);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(
        help.standardOutput.rfind(
            "Usage: amconv [--force] [--allow-chown] [--follow-symlinks] [--quiet|--json] [--] FILE..." + NewLine, 0),
        0u)
        << help.standardOutput;
    EXPECT_EQ(help.standardError, "");
    EXPECT_FALSE(FileExists(PathIn(folder, "report_OLD.AMB"))) << "--help converted a file";

    const ProgramResult version = RunAmconv({"--version"}, folder);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.standardOutput, "amconv 1.0.0" + NewLine);
    EXPECT_EQ(version.standardError, "");
}

// The short options and an option's value after a blank, as getopt users type them, do what the long ones do.
TEST(Amconv, ShortOptionsAndALanguageAfterABlankWorkAsTheLongOnes)
{
    const struct {
        std::vector<std::string> typed;
        std::vector<std::string> longForm;
    } pairs[] = {
        {{"-h"}, {"--help"}},
        {{"-V"}, {"--version"}},
        {{"-q", "missing.AMB", "report.AMB"}, {"--quiet", "missing.AMB", "report.AMB"}},
        {{"--lang", "hu", "missing.AMB"}, {"--lang=hu", "missing.AMB"}},
        {{"-q", "--lang", "en", "--verify", "report.AMB"}, {"--quiet", "--lang=en", "--verify", "report.AMB"}},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.typed.front() + " " + pair.typed.back());
        TempFolder typedFolder;
        TempFolder longFolder;
        WriteBytes(PathIn(typedFolder, "report.AMB"), "header\r\n");
        WriteBytes(PathIn(longFolder, "report.AMB"), "header\r\n");
        const ProgramResult typed = RunAmconv(pair.typed, typedFolder);
        const ProgramResult longForm = RunAmconv(pair.longForm, longFolder);
        EXPECT_NE(typed.exitStatus, 2) << typed.standardError;
        EXPECT_EQ(typed.exitStatus, longForm.exitStatus);
        EXPECT_EQ(typed.standardOutput, longForm.standardOutput);
        EXPECT_EQ(typed.standardError, longForm.standardError);
        EXPECT_EQ(FolderBytes(typedFolder).size(), FolderBytes(longFolder).size());
    }
}

}  // namespace
