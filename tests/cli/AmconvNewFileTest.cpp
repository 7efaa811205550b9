// End-to-end tests of amconv -n: the conversion goes to a new file and the input stays as it was.

#include "AmconvRun.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks amconv -n (also spelled --new-file), which converts each IN into a new OUT and leaves IN
// as it was. The first test converts copies in place in another folder and requires the -n outputs
// to match those byte for byte, with no backup made. The second checks that an OUT in a missing
// folder is refused with a hint in English and in Hungarian, and converts once the folder exists.
// The third checks that an OUT that exists, IN itself included, is refused with I/O error 80 while
// the remaining pairs go on.
TEST(Amconv, NewFileIsTheInPlaceConversionAndTheInputStaysAsItWas)
{
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string am1 = ReadBytes(SampleFile("MINTA01.AM1"));
    TempFolder inPlace;
    WriteBytes(PathIn(inPlace, "A.AMB"), amb);
    WriteBytes(PathIn(inPlace, "B.AM1"), am1);
    // The in-place run gives the bytes each -n output must equal; ASSERT stops the test if it
    // fails, since every later comparison rests on it.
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
    // Both pairs count as converted, so standard error holds only the summary line.
    EXPECT_EQ(result.standardError, "amconv: 2 converted" + NewLine);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "reports/A2.AMB")) == ReadBytes(PathIn(inPlace, "A.AMB")));
    EXPECT_TRUE(ReadBytes(PathIn(folder, "reports/B2.AMB")) == ReadBytes(PathIn(inPlace, "B.AM1")));
    EXPECT_TRUE(ReadBytes(PathIn(folder, "reports/A.AMB")) == amb);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "reports/B.AM1")) == am1);
    // Only the two inputs and two outputs: an _OLD backup or any other file would add a name.
    const std::vector<NativeString> expectedNames = {NATIVE_TEXT("A.AMB"), NATIVE_TEXT("A2.AMB"), NATIVE_TEXT("B.AM1"),
                                                     NATIVE_TEXT("B2.AMB")};
    EXPECT_EQ(FolderContents(PathIn(folder, "reports")), expectedNames) << "a backup or another file was made";
}

// OUT in a folder that does not exist (2 on Linux, 3 on Windows): the hint, in the user's language, says to
// make the folder, and once it is made the same command converts.
TEST(Amconv, NewFileIntoAMissingFolderSaysToMakeItAndThenConverts)
{
    TempFolder folder;
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    WriteBytes(PathIn(folder, "A.AMB"), amb);
    const std::vector<std::string> command = {"-n", "A.AMB", "sent/A.AMB"};
    const struct {
        const char* language;
        const char* step;
    } languages[] = {{"en", "-n makes no folder: create OUT's folder first"},
                     {"hu", "a -n nem hoz létre mappát: a CÉL mappáját előbb hozza létre"}};
    // --lang is put before the command for each language; only the step text is searched for, so
    // the rest of the message may differ.
    for (const auto& language : languages) {
        std::vector<std::string> arguments = command;
        arguments.insert(arguments.begin(), std::string("--lang=") + language.language);
        const ProgramResult refused = RunAmconv(arguments, folder);
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_NE(refused.standardError.find(language.step), std::string::npos) << refused.standardError;
    }
    // The same command without --lang now finds the folder and converts, leaving the input
    // unchanged.
    ASSERT_TRUE(CreateFolder(PathIn(folder, "sent")));
    const ProgramResult converted = RunAmconv(command, folder);
    EXPECT_EQ(converted.exitStatus, 0) << converted.standardError;
    EXPECT_TRUE(ReadBytes(PathIn(folder, "A.AMB")) == amb);
    EXPECT_TRUE(FileExists(PathIn(folder, "sent/A.AMB")));
}

TEST(Amconv, NewFileNeverReplacesAFileThatExists)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "A.AMB"), "h1\r\n");
    WriteBytes(PathIn(folder, "taken.AMB"), "someone's\r\n");

    // Arguments are taken in pairs: A.AMB to taken.AMB, A.AMB to itself, and A.AMB to A2.AMB; only
    // the last name is free.
    const ProgramResult result = RunAmconv({"-n", "A.AMB", "taken.AMB", "A.AMB", "A.AMB", "A.AMB", "A2.AMB"}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Converted: A.AMB -> A2.AMB" + NewLine);
    const std::string exists = ": I/O error 80. A file of that name exists already, and it is never replaced: give another name, or look what that file is and move it away first." + NewLine;
    // Both refusals are reported before the summary of 1 converted and 2 failed, and the exit
    // status becomes 1.
    EXPECT_EQ(result.standardError, "amconv: A.AMB -> taken.AMB" + exists + "amconv: A.AMB -> A.AMB" + exists +
                                        "amconv: 1 converted, 2 failed" + NewLine);
    EXPECT_EQ(ReadBytes(PathIn(folder, "taken.AMB")), "someone's\r\n");
    EXPECT_EQ(ReadBytes(PathIn(folder, "A.AMB")), "h1\r\n");
    // A2.AMB holds the input's single header line unchanged, as there is no record to convert.
    EXPECT_EQ(ReadBytes(PathIn(folder, "A2.AMB")), "h1\r\n");
}

}  // namespace
