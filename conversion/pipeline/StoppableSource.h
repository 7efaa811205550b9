#ifndef JAROKONV_STOPPABLE_SOURCE_H
#define JAROKONV_STOPPABLE_SOURCE_H

#include "base/ProgressSink.h"
#include "pipeline/ByteStreams.h"

#include <cstddef>

// A source read by a run: before each block the run's caller may stop it (ProgressSink::StopIfAsked), so
// that one long line is no longer than a block to it. In a header of its own: the converters' read loop,
// compiled where this class is out of sight, is left as it was (GCC would guess at this Read in it, and
// the loop would take more instructions).
class StoppableSource final : public ByteSource {
public:
    StoppableSource(ByteSource& source, ProgressSink& progress) : source_(source), progress_(progress) {}
    std::size_t Read(char* buffer, std::size_t capacity) override
    {
        progress_.StopIfAsked();
        return source_.Read(buffer, capacity);
    }

private:
    ByteSource& source_;
    ProgressSink& progress_;
};

#endif
