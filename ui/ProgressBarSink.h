#ifndef JAROKONV_PROGRESS_BAR_SINK_H
#define JAROKONV_PROGRESS_BAR_SINK_H

#include "ProgressBar.h"
#include "ProgressSink.h"

#include <windows.h>

// Shows a conversion run's progress in a progress bar without slowing the run down: the run reports after
// every line, but the control hears only of changes that alter what it draws, and waiting messages are
// handled only every few milliseconds or right after such a change. The exact position is kept, so the bar
// never lags a visible step and holds the exact last position when a run ends.
class ProgressBarSink : public ProgressSink {
public:
    explicit ProgressBarSink(ProgressBar& bar) : bar_(bar) {}

    void SetMaximum(int maximum) override;
    void SetPosition(int position) override;
    void ProcessPendingEvents() override;

    // Puts the exact position into the control; called when a run ends, whichever way.
    void ShowExactPosition();
    // Moves the bar to the upper end of its range, so that it is shown full.
    void ShowFull();

private:
    // The filled width that `position` gives, in half pixels: finer than any rounding the control may use.
    long long FilledHalfPixels(int position) const;

    ProgressBar& bar_;
    int exactPosition_ = 0;
    bool changeToShow_ = false;  // the control has changed since messages were last handled
    DWORD lastPumpTick_ = 0;
};

#endif
