#ifndef JAROKONV_BREAK_BYTE_SCAN_PORTABLE_H
#define JAROKONV_BREAK_BYTE_SCAN_PORTABLE_H

#include "pipeline/LineEnding.h"

#include <cstddef>
#include <cstring>

// The scan of any processor (the 32-bit build's): each of LF, CR and 0x1A has its own memchr, and the next
// position of each is kept until the reader has passed it.
class PortableBreakByteScan {
public:
    // Forgets what was found: the block now holds other bytes.
    void Reset() { nextLineFeed_ = nextCarriageReturn_ = nextEndMark_ = nullptr; }

    // The first LF, CR or 0x1A in [position, end) of the current block, or `end`.
    const char* Next(const char* position, const char* end)
    {
        const char* stop = NextOf('\n', nextLineFeed_, position, end);
        const char* carriageReturn = NextOf('\r', nextCarriageReturn_, position, end);
        if (carriageReturn < stop)
            stop = carriageReturn;
        const char* endMark = NextOf(EndMark, nextEndMark_, position, end);
        return endMark < stop ? endMark : stop;
    }

private:
    // The next position of `byte` at or after `position`, or `end`; searched only when the cached one has
    // been passed.
    static const char* NextOf(char byte, const char*& cached, const char* position, const char* end)
    {
        if (cached == nullptr || cached < position) {
            const void* found = std::memchr(position, byte, static_cast<std::size_t>(end - position));
            cached = found ? static_cast<const char*>(found) : end;
        }
        return cached;
    }

    const char* nextLineFeed_ = nullptr;
    const char* nextCarriageReturn_ = nullptr;
    const char* nextEndMark_ = nullptr;
};

#endif
