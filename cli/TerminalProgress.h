#ifndef JAROKONV_TERMINAL_PROGRESS_H
#define JAROKONV_TERMINAL_PROGRESS_H

#include "ProgressSink.h"

#include <climits>

// A one-line progress bar on standard error. The run reports after every line, so SetPosition costs one
// comparison until the shown percentage would change; only then is the bar drawn again.
class TerminalProgress final : public ProgressSink {
public:
    // A disabled bar draws nothing (standard error is not a terminal).
    explicit TerminalProgress(bool enabled) : enabled_(enabled) {}
    ~TerminalProgress() { Clear(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void SetMaximum(int maximum) override;
    void SetPosition(int position) override
    {
        if (position >= nextRedrawPosition_) {
            Redraw(position);
        }
    }
    void ProcessPendingEvents() override {}

    // Removes the bar from the screen, so that the next line of text starts on a clean line.
    void Clear();

private:
    void Redraw(int position);

    bool enabled_;
    bool drawn_ = false;
    int maximum_ = 0;
    int shownPercent_ = -1;
    int nextRedrawPosition_ = INT_MAX;  // the first position whose percentage differs from the shown one
};

#endif
