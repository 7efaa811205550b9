#include "ProgressBarSink.h"

#include "Application.h"

#include <algorithm>

namespace {

// About one screen frame: the window stays smooth to the eye, and a run spends next to nothing on messages
// and repainting.
constexpr DWORD PumpIntervalMilliseconds = 15;

}  // namespace

long long ProgressBarSink::FilledHalfPixels(int position) const
{
    const long long span = bar_.Maximum();
    if (span <= 0) {
        return 0;
    }
    return static_cast<long long>(position) * 2 * bar_.Width() / span;
}

void ProgressBarSink::SetMaximum(int maximum)
{
    if (maximum == bar_.Maximum()) {
        return;
    }
    bar_.SetMaximum(maximum);
    exactPosition_ = bar_.Clamped(exactPosition_);
}

void ProgressBarSink::SetPosition(int position)
{
    exactPosition_ = bar_.Clamped(position);
    barBehind_ = FilledHalfPixels(exactPosition_) != FilledHalfPixels(bar_.Position());
}

void ProgressBarSink::YieldAfterLine()
{
    const DWORD now = GetTickCount();
    if (now - lastPumpTick_ < PumpIntervalMilliseconds) {
        return;
    }
    lastPumpTick_ = now;
    if (barBehind_) {
        bar_.SetPosition(exactPosition_);
        barBehind_ = false;
    }
    ProcessPendingMessages();
}

void ProgressBarSink::ShowExactPosition()
{
    bar_.SetPosition(exactPosition_);
    barBehind_ = false;
}

void ProgressBarSink::ShowFull()
{
    exactPosition_ = bar_.Maximum();
    bar_.SetPosition(exactPosition_);
    barBehind_ = false;
}
