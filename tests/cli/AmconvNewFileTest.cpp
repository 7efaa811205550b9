// End-to-end tests of amconv -n: the conversion goes to a new file and the input stays as it was.

#include "AmconvRun.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Amconv, NewFileIsTheInPlaceConversionAndTheInputStaysAsItWas)
{
    const std::string amb = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string am1 = ReadBytes(SampleFile("MINTA01.AM1"));
    TempFolder inPlace;
    WriteBytes(PathIn(inPlace, "A.AMB"), amb);
    WriteBytes(PathIn(inPlace, "B.AM1"), am1);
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
    EXPECT_TRUE(ReadBytes(PathIn(folder, "reports/A.AMB")) == amb);
    EXPECT_TRUE(ReadBytes(PathIn(folder, "reports/B.AM1")) == am1);
    const std::vector<NativeString> expectedNames = {NATIVE_TEXT("A.AMB"), NATIVE_TEXT("A2.AMB"), NATIVE_TEXT("B.AM1"),
                                                     NATIVE_TEXT("B2.AMB")};
    EXPECT_EQ(FolderContents(PathIn(folder, "reports")), expectedNames) << "a backup or another file was made";
}

TEST(Amconv, NewFileNeverReplacesAFileThatExists)
{
    TempFolder folder;
    WriteBytes(PathIn(folder, "A.AMB"), "h1\r\n");
    WriteBytes(PathIn(folder, "taken.AMB"), "someone's\r\n");

    const ProgramResult result = RunAmconv({"-n", "A.AMB", "taken.AMB", "A.AMB", "A.AMB", "A.AMB", "A2.AMB"}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Converted: A.AMB -> A2.AMB" + NewLine);
    const std::string exists = ": I/O error 80. A file of that name exists already." + NewLine;
    EXPECT_EQ(result.standardError, "amconv: A.AMB -> taken.AMB" + exists + "amconv: A.AMB -> A.AMB" + exists +
                                        "amconv: 1 converted, 2 failed" + NewLine);
    EXPECT_EQ(ReadBytes(PathIn(folder, "taken.AMB")), "someone's\r\n");
    EXPECT_EQ(ReadBytes(PathIn(folder, "A.AMB")), "h1\r\n");
    EXPECT_EQ(ReadBytes(PathIn(folder, "A2.AMB")), "h1\r\n");
}

}  // namespace
