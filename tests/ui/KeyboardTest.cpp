// The button from the keyboard: Enter, Space and Ctrl+O do what a click does; nothing else does.
#include "WindowTest.h"

namespace {

using KeyboardTest = WindowTest;

struct KeyCase {
    const char* what;
    std::initializer_list<WORD> keys;
};

}  // namespace

// Real key presses through the system's input queue, one after the other in the same window.
TEST_F(KeyboardTest, EnterSpaceAndCtrlOOpenTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(StartWindow());
    const KeyCase cases[] = {
        {"Enter", {VK_RETURN}},
        {"Space", {VK_SPACE}},
        {"Ctrl+O", {VK_CONTROL, 'O'}},
    };
    for (const KeyCase& key : cases) {
        ASSERT_TRUE(SendRealKeys(main_, key.keys)) << key.what;
        const HWND dialog = app_->WaitForOpenDialog();
        ASSERT_NE(dialog, nullptr) << key.what << " opens no dialog";
        CancelDialog(dialog);
        ASSERT_TRUE(app_->WaitFor([&] { return !IsWindow(dialog); })) << key.what;
        ASSERT_TRUE(app_->Settle());
    }
}

// Auto-repeat, releases, the letter O without Ctrl, other keys and characters: none of them clicks. A first
// press of Enter afterwards still does, so the window did take the messages.
TEST_F(KeyboardTest, RepeatsReleasesAndOtherKeysDoNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartWindow());
    PostKeyDown(main_, VK_RETURN, true);
    PostKeyDown(main_, VK_SPACE, true);
    PostKeyUp(main_, VK_RETURN);
    PostKeyUp(main_, VK_SPACE);
    PostKeyDown(main_, 'O');
    PostKeyDown(main_, VK_TAB);
    PostKeyDown(main_, VK_ESCAPE);
    PostMessageW(main_, WM_CHAR, L'\r', 1);
    PostMessageW(main_, WM_CHAR, L' ', 1);
    ASSERT_TRUE(app_->Settle());
    Sleep(500);
    EXPECT_TRUE(app_->NoDialogOpen());

    PostKeyDown(main_, VK_RETURN);
    const HWND dialog = app_->WaitForOpenDialog();
    ASSERT_NE(dialog, nullptr) << "a first press of Enter opens the dialog";
    CancelDialog(dialog);
}

// While the dialog has the window disabled, keys that still reach it (posted by another program, or queued
// before the dialog opened) do nothing: no second dialog, neither then nor once the first has gone. Then the
// window takes keys again.
TEST_F(KeyboardTest, KeysWhileTheDialogIsUpOpenNoSecondDialog)
{
    ASSERT_NO_FATAL_FAILURE(StartWindow());
    PostKeyDown(main_, VK_RETURN);
    const HWND dialog = app_->WaitForOpenDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_FALSE(IsWindowEnabled(main_));

    PostKeyDown(main_, VK_RETURN);
    PostKeyDown(main_, VK_SPACE);
    ASSERT_TRUE(app_->Settle());
    Sleep(500);
    EXPECT_EQ(app_->OpenDialogCount(), 1) << "a key to the disabled window opened another dialog";

    CancelDialog(dialog);
    ASSERT_TRUE(app_->WaitFor([&] { return app_->OpenDialogCount() == 0; }));
    ASSERT_TRUE(app_->Settle());
    Sleep(500);
    EXPECT_TRUE(app_->NoDialogOpen()) << "a key that came while the dialog was open acted once it had gone";

    PostKeyDown(main_, VK_RETURN);
    const HWND again = app_->WaitForOpenDialog();
    ASSERT_NE(again, nullptr) << "the window takes no keys once enabled again";
    CancelDialog(again);
}

// The whole way by keyboard: Enter opens the dialog, Enter in it confirms the typed name, and the run
// converts the file. The release of that second Enter comes to the window once the dialog has gone: it must
// not open the dialog again.
TEST_F(KeyboardTest, ConvertByKeyboardAndTheConfirmingEnterDoesNotActAgain)
{
    const ReportFixture report = MakeReport(30, RecordLayout::EndPadded);
    WriteBytes(File(L"BILL.AMB"), report.original);
    ASSERT_NO_FATAL_FAILURE(StartWindow());

    ASSERT_TRUE(SendRealKeys(main_, {VK_RETURN}));
    const HWND dialog = app_->WaitForOpenDialog();
    ASSERT_NE(dialog, nullptr);
    SetDialogFileName(dialog, L"BILL.AMB");
    ASSERT_TRUE(SendRealKeys(dialog, {VK_RETURN}));

    ASSERT_TRUE(WaitForStatus(ExpectedCompletionText(L"BILL.AMB"))) << "status: " << testing::PrintToString(Status());
    EXPECT_EQ(ReadBytes(File(L"BILL.AMB")), report.converted);
    ASSERT_TRUE(app_->Settle());
    Sleep(500);
    EXPECT_TRUE(app_->NoDialogOpen()) << "the Enter that confirmed the dialog opened it again";
}
