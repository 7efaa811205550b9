// Reports in a Hungarian ANSI code page (1250) come out byte for byte as the rules say.
#include "WindowTest.h"

#include <cstdlib>

// ctest runs this with LC_ALL=hu_HU.UTF-8 and JAROKONV_EXPECTED_ACP=1250 (tests/ui/CMakeLists.txt): Wine
// takes the ANSI code page from the locale.
class HungarianCodePageTest : public WindowTest {};

TEST_F(HungarianCodePageTest, AccentedReportAndNameConvertByteForByte)
{
    const char* expectedCodePage = std::getenv("JAROKONV_EXPECTED_ACP");
    if (expectedCodePage == nullptr) {
        GTEST_SKIP() << "runs with JAROKONV_EXPECTED_ACP=1250 and LC_ALL=hu_HU.UTF-8 only";
    }
    ASSERT_EQ(GetACP(), static_cast<UINT>(std::atoi(expectedCodePage)));

    const std::wstring name = L"Jelentés_ÁRVÍZTŰRŐ.AMB";
    const ReportFixture report = MakeReport(300, RecordLayout::EndPadded, true);
    WriteBytes(File(name), report.original);
    ASSERT_NO_FATAL_FAILURE(StartWindow());

    ASSERT_NO_FATAL_FAILURE(ChooseByClick(File(name)));
    ASSERT_TRUE(WaitForStatus(ExpectedCompletionText(name))) << testing::PrintToString(Status());
    EXPECT_EQ(ReadBytes(File(L"Jelentés_ÁRVÍZTŰRŐ_OLD.AMB")), report.original);
    EXPECT_EQ(ReadBytes(File(name)), report.converted);
}
