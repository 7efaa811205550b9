// The window during a run: a click starts a nested run, closing waits for the run.
#include "WindowTest.h"

namespace {

// Records enough for a run that lasts well beyond the test's polling (about 64 MiB).
constexpr int LongRunRecords = 250000;

class DuringRunTest : public WindowTest {
protected:
    // Starts a run on LONG.AMB and waits until its bar shows it under way.
    void StartLongRun()
    {
        long_ = MakeReport(LongRunRecords, true);
        WriteBytes(File(L"LONG.AMB"), long_.original);
        ASSERT_NO_FATAL_FAILURE(StartWindow());
        ASSERT_NO_FATAL_FAILURE(ChooseByClick(L"LONG.AMB"));
        const int maximum = static_cast<int>(long_.original.size() / 128);
        ASSERT_TRUE(::WaitFor([&] { return BarMaximum() == maximum && BarPosition() > 0; }, 15000))
            << "the long run did not start";
        ASSERT_LT(BarPosition(), maximum) << "the long run ended before the test could act";
    }

    ReportFixture long_;
};

}  // namespace

// A click during a run: a second complete run (dialog, conversion, completion text) inside the first;
// then the first resumes and completes too.
TEST_F(DuringRunTest, ClickDuringRunStartsNestedRunThenFirstCompletes)
{
    const ReportFixture small = MakeReport(40, false);
    WriteBytes(File(L"KICSI.AM1"), small.original);
    ASSERT_NO_FATAL_FAILURE(StartLongRun());

    const HWND dialog = OpenDialogByClick();
    ASSERT_NE(dialog, nullptr) << "a click during a run opens the dialog";
    // The first run waits under the dialog: nothing has completed yet.
    EXPECT_EQ(Status(), L"");
    EXPECT_LT(BarPosition(), BarMaximum());
    ChooseInDialog(dialog, L"KICSI.AM1");

    // The nested run's completion text may be replaced by the first run's before a poll sees it; the
    // files of both runs and the final text and bar tell the whole story.
    ASSERT_TRUE(WaitForStatus(CompletionText(L"LONG.AMB")));
    EXPECT_EQ(BarPosition(), BarMaximum());
    EXPECT_EQ(ReadBytes(File(L"KICSI.AM1")), small.converted);
    EXPECT_EQ(ReadBytes(File(L"KICSI_OLD.AM1")), small.original);
    EXPECT_EQ(ReadBytes(File(L"LONG.AMB")), long_.converted);
    EXPECT_EQ(ReadBytes(File(L"LONG_OLD.AMB")), long_.original);
}

// A failure in the nested run ends only the nested run: its box, then the first run completes.
TEST_F(DuringRunTest, FailingNestedRunEndsOnlyItself)
{
    ASSERT_NO_FATAL_FAILURE(StartLongRun());

    // A name that names no file fails at the rename of the nested run.
    ASSERT_NO_FATAL_FAILURE(ChooseByClick(L"NINCS.AMB"));
    const HWND box = app_->WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), L"The specified file was not found.");
    EXPECT_EQ(Status(), L"");
    CloseMessageBox(box);

    ASSERT_TRUE(WaitForStatus(CompletionText(L"LONG.AMB")));
    EXPECT_EQ(BarPosition(), BarMaximum());
    EXPECT_EQ(ReadBytes(File(L"LONG.AMB")), long_.converted);
}

// Closing the window during a run: the run goes on to its end, then the program ends with 0.
TEST_F(DuringRunTest, CloseDuringRunLetsRunFinishThenExitsWithZero)
{
    ASSERT_NO_FATAL_FAILURE(StartLongRun());

    PostMessageW(main_, WM_CLOSE, 0, 0);
    ASSERT_TRUE(app_->Settle()) << "the window stopped answering";
    EXPECT_TRUE(IsWindow(main_)) << "the window went while its run was still going";

    DWORD exitCode = 1;
    ASSERT_TRUE(app_->WaitForExit(60000, exitCode)) << "the program did not end after its run";
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(ReadBytes(File(L"LONG.AMB")), long_.converted);
    EXPECT_EQ(ReadBytes(File(L"LONG_OLD.AMB")), long_.original);
}
