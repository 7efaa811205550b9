#include "ProgressBar.h"

#include <commctrl.h>

#include <algorithm>

bool ProgressBar::Create(HWND parent, int id)
{
    // No PBS_SMOOTH: the bar is drawn in segments.
    if (!CreateControl(parent, PROGRESS_CLASSW, 0, id)) {
        return false;
    }
    SendMessageW(Handle(), PBM_SETRANGE32, 0, maximum_);
    SendMessageW(Handle(), PBM_SETPOS, position_, 0);
    return true;
}

int ProgressBar::RangeLow() const
{
    return std::min(0, maximum_);
}

int ProgressBar::RangeHigh() const
{
    return std::max(0, maximum_);
}

void ProgressBar::SetMaximum(int maximum)
{
    if (maximum == maximum_) {
        return;
    }
    maximum_ = maximum;
    SendMessageW(Handle(), PBM_SETRANGE32, 0, maximum_);
    position_ = std::clamp(position_, RangeLow(), RangeHigh());
}

void ProgressBar::SetPosition(int position)
{
    position = std::clamp(position, RangeLow(), RangeHigh());
    if (position == position_) {
        return;
    }
    position_ = position;
    SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}
