#ifndef JAROKONV_TESTS_RECORDING_SINK_H
#define JAROKONV_TESTS_RECORDING_SINK_H

#include "base/ProgressSink.h"

#include <functional>
#include <vector>

// Records what a run reports. `onMaximum` and `onEvents`, when set, run inside SetMaximum (after the
// input is open, before the output is created) and inside every YieldAfterLine: there a test plays
// another program at an exact step of the run.
class RecordingSink : public ProgressSink {
public:
    void SetMaximum(int maximum) override
    {
        maxima.push_back(maximum);
        if (onMaximum)
            onMaximum();
    }
    void SetPosition(int position) override { positions.push_back(position); }
    void YieldAfterLine() override
    {
        ++eventCalls;
        if (onEvents)
            onEvents();
    }

    std::vector<int> maxima;
    std::vector<int> positions;
    long long eventCalls = 0;
    std::function<void()> onMaximum;
    std::function<void()> onEvents;
};

#endif
