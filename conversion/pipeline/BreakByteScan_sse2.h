#ifndef JAROKONV_BREAK_BYTE_SCAN_SSE2_H
#define JAROKONV_BREAK_BYTE_SCAN_SSE2_H

#include "pipeline/LineEnding.h"

#include <emmintrin.h>

// The scan of processors with SSE2 (every x86_64 build): one pass looks for LF, CR and 0x1A at once, and
// the next position found is kept until the reader has passed it.
class Sse2BreakByteScan {
public:
    // Forgets what was found: the block now holds other bytes.
    void Reset() { nextBreakByte_ = nullptr; }

    // The first LF, CR or 0x1A in [position, end) of the current block, or `end`.
    const char* Next(const char* position, const char* end)
    {
        if (nextBreakByte_ == nullptr || nextBreakByte_ < position)
            nextBreakByte_ = FindBreakByte(position, end);
        return nextBreakByte_;
    }

private:
    // All three are at most 0x1A, so a cheap test of sixty-four bytes at a time skips the text; the exact
    // test runs only on a stretch where it found one.
    static const char* FindBreakByte(const char* from, const char* to)
    {
        for (;;) {
            while (to - from >= 64 && !MayHoldBreakByte(from))
                from += 64;
            const char* stretchEnd = to - from >= 64 ? from + 64 : to;
            for (; stretchEnd - from >= 16; from += 16) {
                const unsigned mask = BreakByteMask(Load(from));
                if (mask != 0)
                    return from + __builtin_ctz(mask);
            }
            for (; from != stretchEnd; ++from)
                if (*from == '\n' || *from == '\r' || *from == EndMark)
                    return from;
            if (from == to)
                return to;
            // Only another control character (a tab, a NUL, ...) passed the cheap test: go on.
        }
    }

    static __m128i Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

    // The smallest byte in each lane of the sixty-four bytes is at most 0x1A exactly when some byte is.
    static bool MayHoldBreakByte(const char* at)
    {
        const __m128i smallest =
            _mm_min_epu8(_mm_min_epu8(Load(at), Load(at + 16)), _mm_min_epu8(Load(at + 32), Load(at + 48)));
        const __m128i atMostMark = _mm_cmpeq_epi8(_mm_min_epu8(smallest, _mm_set1_epi8(EndMark)), smallest);
        return _mm_movemask_epi8(atMostMark) != 0;
    }

    // One bit for each of the sixteen bytes that is LF, CR or 0x1A.
    static unsigned BreakByteMask(__m128i bytes)
    {
        const __m128i lineFeed = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
        const __m128i carriageReturn = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'));
        const __m128i endMark = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(EndMark));
        const __m128i special = _mm_or_si128(_mm_or_si128(lineFeed, carriageReturn), endMark);
        return static_cast<unsigned>(_mm_movemask_epi8(special));
    }

    const char* nextBreakByte_ = nullptr;
};

#endif
