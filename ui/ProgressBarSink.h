#ifndef JAROKONV_PROGRESS_BAR_SINK_H
#define JAROKONV_PROGRESS_BAR_SINK_H

#include "ProgressBar.h"
#include "base/ProgressSink.h"

#include <windows.h>

// Shows a conversion run's progress in a progress bar without slowing the run down. The run reports after
// every line; the sink keeps the exact position, and about once a screen frame (~15 ms) it handles the
// waiting messages and, if what the bar draws has changed, moves the bar first. The bar repaints itself at
// once on every move, which costs far more than a line, so it moves at most once a frame: never later than
// the next frame, never more often than the eye could see. When a run ends the exact position goes in.
class ProgressBarSink : public ProgressSink {
public:
    explicit ProgressBarSink(ProgressBar& bar) : bar_(bar) {}

    void SetMaximum(int maximum) override;
    void SetPosition(int position) override;
    void YieldAfterLine() override;

    // Puts the exact position into the control; called when a run ends, whichever way.
    void ShowExactPosition();
    // Moves the bar to the upper end of its range, so that it is shown full.
    void ShowFull();

private:
    // The filled width that `position` gives, in half pixels: finer than any rounding the control may use.
    long long FilledHalfPixels(int position) const;

    ProgressBar& bar_;
    int exactPosition_ = 0;
    bool barBehind_ = false;  // the exact position draws differently from what the bar shows
    DWORD lastPumpTick_ = 0;
};

#endif
