#ifndef JAROKONV_TERMINAL_PROGRESS_H
#define JAROKONV_TERMINAL_PROGRESS_H

#include "base/NativeString.h"
#include "base/ProgressSink.h"

#include <climits>
#include <cstddef>

// A one-line progress bar on standard error. The run reports after every line, so SetPosition costs one
// comparison until the shown percentage would change; only then is the bar drawn again. The line always
// stays shorter than the terminal is wide, so that it never wraps: a redraw then only overwrites it.
class TerminalProgress final : public ProgressSink {
public:
    // A disabled bar draws nothing (standard error is not a terminal). With fileNumber above 0 the bar
    // begins with "(fileNumber/fileCount) ".
    TerminalProgress(bool enabled, std::size_t fileNumber = 0, std::size_t fileCount = 0);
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
    // The run's events are interruptions: it stops at the line or block after one came (see Interruption.h).
    void YieldAfterLine() override;
    void StopIfAsked() override;

    // Removes the bar from the screen, so that the next line of text starts on a clean line.
    void Clear();

private:
    void Redraw(int position);

    bool enabled_;
    NativeString label_;
    bool drawn_ = false;
    std::size_t drawnWidth_ = 0;
    int maximum_ = 0;
    int shownPercent_ = -1;
    int nextRedrawPosition_ = INT_MAX;  // the first position whose percentage differs from the shown one
};

#endif
