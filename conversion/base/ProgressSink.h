#ifndef JAROKONV_PROGRESS_SINK_H
#define JAROKONV_PROGRESS_SINK_H

// What a conversion run reports to its caller. The run calls SetMaximum once before the first line, then
// SetPosition and YieldAfterLine after every line. A display may coalesce them: show a position, or
// handle pending events, less often than it is told, as long as what it shows catches up soon and is
// exact when the run ends.
class ProgressSink {
public:
    virtual void SetMaximum(int maximum) = 0;
    virtual void SetPosition(int position) = 0;
    // The run's point, after every line, where its caller takes over for a moment: the window handles the
    // messages that have piled up (so it stays alive) and returns without waiting for more; amconv throws
    // here to stop the run when it was asked to; a test acts here between two lines.
    virtual void YieldAfterLine() = 0;
    // Called before each block the run reads, also inside a line: a caller that can be asked to stop the
    // run (amconv, by a signal) throws here as in YieldAfterLine, so that a line of any length does
    // not keep it waiting. The window handles its events at a line's end only, and needs nothing here.
    virtual void StopIfAsked() {}

protected:
    ~ProgressSink() = default;
};

#endif
