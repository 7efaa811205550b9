#ifndef JAROKONV_PROGRESS_SINK_H
#define JAROKONV_PROGRESS_SINK_H

// What a conversion run reports to its caller. The run calls SetMaximum once before the first line, then
// SetPosition and ProcessPendingEvents after every line; the caller decides what that costs.
class ProgressSink {
public:
    virtual void SetMaximum(int maximum) = 0;
    virtual void SetPosition(int position) = 0;
    // Lets the user interface handle what has piled up, then returns without waiting for more.
    virtual void ProcessPendingEvents() = 0;

protected:
    ~ProgressSink() = default;
};

#endif
