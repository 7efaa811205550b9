// The window's progress display on its own: a real progress bar in this process, with the messages it gets
// counted, so that what is sent and what the bar finally holds can be checked.
#include "Layout.h"
#include "ProgressBarSink.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

namespace {

// Posted to the bar's parent: once it is handled, the run has handled the window's waiting messages.
constexpr UINT MarkerMessage = WM_APP + 1;

class ProgressBarSinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 60, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
        ASSERT_TRUE(bar_.Create(parent_, 1));
        const LayoutBox& bar = MainWindowLayout.progressBar;
        bar_.SetBounds(RECT{bar.left, bar.top, bar.left + bar.width, bar.top + bar.height});
        ASSERT_TRUE(SetWindowSubclass(bar_.Handle(), CountMessages, 0, reinterpret_cast<DWORD_PTR>(this)));
        ASSERT_TRUE(SetWindowSubclass(parent_, CountMessages, 0, reinterpret_cast<DWORD_PTR>(this)));
    }

    void TearDown() override { DestroyWindow(parent_); }

    static LRESULT CALLBACK CountMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR self)
    {
        auto* test = reinterpret_cast<ProgressBarSinkTest*>(self);
        test->positionsSent_ += message == PBM_SETPOS;
        test->rangesSent_ += message == PBM_SETRANGE32;
        test->markersHandled_ += message == MarkerMessage;
        return DefSubclassProc(window, message, wParam, lParam);
    }

    // Goes on pumping as a run does after each line until the run has handled the window's messages once
    // more, as the window must do every so often. False when that does not happen within seconds.
    bool PumpUntilMessagesAreHandled()
    {
        const int before = markersHandled_;
        PostMessageW(parent_, MarkerMessage, 0, 0);
        const DWORD start = GetTickCount();
        while (markersHandled_ == before) {
            if (GetTickCount() - start > 5000)
                return false;
            sink_.YieldAfterLine();
            Sleep(1);
        }
        return true;
    }

    int Shown() const { return static_cast<int>(SendMessageW(bar_.Handle(), PBM_GETPOS, 0, 0)); }
    int ShownMaximum() const { return static_cast<int>(SendMessageW(bar_.Handle(), PBM_GETRANGE, FALSE, 0)); }

    HWND parent_ = nullptr;
    ProgressBar bar_;
    ProgressBarSink sink_{bar_};
    int positionsSent_ = 0;
    int rangesSent_ = 0;
    int markersHandled_ = 0;
};

}  // namespace

TEST_F(ProgressBarSinkTest, RangeIsSentOnlyWhenItChanges)
{
    sink_.SetMaximum(100);  // the bar's starting range
    sink_.SetMaximum(2000);
    sink_.SetMaximum(2000);
    EXPECT_EQ(rangesSent_, 1);
    sink_.SetMaximum(0);
    EXPECT_EQ(rangesSent_, 2);
    EXPECT_EQ(ShownMaximum(), 0);
}

// A run of a million lines moves the bar only when what it draws changes, and the bar holds the exact last
// position when the run ends, also in the middle of the range (a failed run).
TEST_F(ProgressBarSinkTest, LongRunSendsFewPositionsAndEndsExact)
{
    const int lines = 1000000;
    sink_.SetMaximum(2 * lines);
    for (int line = 1; line <= lines / 2 + 1; ++line) {
        sink_.SetPosition(2 * line);
        sink_.YieldAfterLine();
    }
    sink_.ShowExactPosition();
    EXPECT_EQ(Shown(), lines + 2);
    // No more moves than the bar has half pixels to fill.
    EXPECT_LE(positionsSent_, 2 * MainWindowLayout.progressBar.width + 1);
}

// Whenever the window's messages are handled during a run (and it repaints), the bar shows what the run
// has reached, as far as the bar can draw it; a change too small to draw is never sent, and the exact value
// goes in when the run ends.
TEST_F(ProgressBarSinkTest, BarIsUpToDateWheneverTheRunHandlesMessages)
{
    sink_.SetMaximum(1000);
    sink_.SetPosition(500);
    ASSERT_TRUE(PumpUntilMessagesAreHandled()) << "the run never handled the window's messages";
    EXPECT_EQ(Shown(), 500);

    // 501 of 1000 fills the same width of the window's bar as 500.
    const int sentBefore = positionsSent_;
    sink_.SetPosition(501);
    ASSERT_TRUE(PumpUntilMessagesAreHandled());
    EXPECT_EQ(positionsSent_, sentBefore);
    EXPECT_EQ(Shown(), 500);
    sink_.ShowExactPosition();
    EXPECT_EQ(Shown(), 501);
}

TEST_F(ProgressBarSinkTest, PositionsAreHeldWithinTheRange)
{
    struct Case {
        int maximum;
        int position;
        int shown;
    };
    const Case cases[] = {{10, 25, 10}, {10, -3, 0}, {0, 7, 0}, {1000, 1000, 1000}};
    for (const Case& c : cases) {
        sink_.SetMaximum(c.maximum);
        sink_.SetPosition(c.position);
        sink_.ShowExactPosition();
        EXPECT_EQ(Shown(), c.shown) << "maximum " << c.maximum << ", position " << c.position;
    }
}

TEST_F(ProgressBarSinkTest, ShowFullMovesToTheUpperEnd)
{
    sink_.SetMaximum(777);
    sink_.SetPosition(10);
    sink_.ShowFull();
    EXPECT_EQ(Shown(), 777);
    // A smaller range holds the position within it, as the control does.
    sink_.SetMaximum(50);
    EXPECT_EQ(Shown(), 50);
}
