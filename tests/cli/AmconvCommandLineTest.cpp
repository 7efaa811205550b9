// End-to-end tests of amconv's command line: usage errors, `--` and --help/--version.

#include "AmconvRun.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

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
        help.standardOutput.rfind("Usage: amconv [--force] [--allow-chown] [--follow-symlinks] [--quiet|--json] [--] FILE..." + NewLine, 0),
        0u)
        << help.standardOutput;
    EXPECT_EQ(help.standardError, "");
    EXPECT_FALSE(FileExists(PathIn(folder, "report_OLD.AMB"))) << "--help converted a file";

    const ProgramResult version = RunAmconv({"--version"}, folder);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.standardOutput, "amconv 1.0.0" + NewLine);
    EXPECT_EQ(version.standardError, "");
}

}  // namespace
