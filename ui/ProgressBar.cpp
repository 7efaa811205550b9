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

int ProgressBar::Clamped(int position) const
{
    // A run's maximum is never negative: it comes from a size divided by 128.
    return std::clamp(position, 0, std::max(0, maximum_));
}

void ProgressBar::SetMaximum(int maximum)
{
    if (maximum == maximum_) {
        return;
    }
    maximum_ = maximum;
    SendMessageW(Handle(), PBM_SETRANGE32, 0, maximum_);
    position_ = Clamped(position_);
}

void ProgressBar::SetPosition(int position)
{
    position = Clamped(position);
    if (position == position_) {
        return;
    }
    position_ = position;
    SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}
