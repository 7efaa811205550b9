#ifndef JAROKONV_LINE_READER_H
#define JAROKONV_LINE_READER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// What ended a line that ReadLine took. A CR before 0x1A or before the end of the file belongs to that break.
enum class LineBreak {
    CarriageReturnLineFeed,
    LineFeed,
    EndMark,  // 0x1A
    FileEnd,  // the physical end of the file
};

struct LineEnding {
    LineBreak lineBreak;
    // CRs of the line that no LF followed: those dropped inside it and one before a 0x1A or the file's end.
    std::size_t loneCarriageReturns;
};

// Splits the bytes of a report into lines by its reading rules:
//   LF ends a line; CR LF ends a line; a CR before any other byte is dropped and the line goes on (so CR CR LF
//   is one break); 0x1A ends a line and is consumed, and a 0x1A at the start of a line ends the input; a CR
//   before 0x1A or before the end of the file ends the line. Every other byte, NUL included, is line text.
//
// Source is anything with `std::size_t Read(char* buffer, std::size_t capacity)` returning 0 at the end.
// The reader works in blocks of the caller's buffer and hands a line over in pieces, so a line of any
// length costs no more memory than the buffer. Each special byte is searched for once per block: the next
// position found is kept until the reader has passed it. With SSE2 one pass looks for all three bytes at
// once; without it (the 32-bit build) each has its own memchr.
template <typename Source>
class LineReader {
public:
    LineReader(Source& source, char* buffer, std::size_t capacity)
        : source_(source), buffer_(buffer), capacity_(capacity), position_(buffer), end_(buffer)
    {
    }

    // True when no byte is left or the next byte is 0x1A. Consumes nothing.
    bool AtEnd()
    {
        if (position_ == end_ && !Refill())
            return true;
        return *position_ == EndOfFileMark;
    }

    // After AtEnd() returned true: whether the input stopped at a 0x1A (at Offset()) rather than at the
    // physical end of the file.
    bool StoppedAtEndMark() const { return position_ != end_; }

    // How many bytes of the input have been consumed: the offset of the next byte from the file's start.
    std::uint64_t Offset() const { return consumedBeforeBlock_ + static_cast<std::uint64_t>(position_ - buffer_); }

    // Reads one line and its break, handing the line's text to `onPiece(const char* data, std::size_t count)`
    // in order (possibly in several pieces, possibly none for an empty line). Returns what ended the line;
    // a caller that needs only the text ignores it at no cost.
    template <typename OnPiece>
    LineEnding ReadLine(OnPiece&& onPiece)
    {
        std::size_t loneCarriageReturns = 0;
        for (;;) {
            if (position_ == end_ && !Refill())
                return {LineBreak::FileEnd, loneCarriageReturns};
            const char* stop = NextSpecialByte();
            if (stop != position_)
                onPiece(position_, static_cast<std::size_t>(stop - position_));
            if (stop == end_) {
                position_ = end_;
                continue;
            }
            const char special = *stop;
            position_ = stop + 1;
            if (special != '\r')  // LF or 0x1A: consumed, the line ends
                return {special == '\n' ? LineBreak::LineFeed : LineBreak::EndMark, loneCarriageReturns};
            if (position_ == end_ && !Refill())
                return {LineBreak::FileEnd, loneCarriageReturns + 1};
            if (*position_ == '\n') {
                ++position_;
                return {LineBreak::CarriageReturnLineFeed, loneCarriageReturns};
            }
            if (*position_ == EndOfFileMark) {
                ++position_;
                return {LineBreak::EndMark, loneCarriageReturns + 1};
            }
            ++loneCarriageReturns;  // dropped, the line goes on
        }
    }

    // The quick way for the usual line: when the next line and its break lie whole in the current block
    // and the line holds no lone CR, points `text` at it, consumes it with its break and returns true.
    // Otherwise consumes nothing and returns false; ReadLine then takes the line. Call only when !AtEnd().
    bool ReadWholeLine(const char*& text, std::size_t& length)
    {
        const char* stop = NextSpecialByte();
        if (stop == end_)
            return false;
        const char* next = stop + 1;
        if (*stop == '\r') {
            if (next == end_ || (*next != '\n' && *next != EndOfFileMark))
                return false;  // the CR's meaning depends on a byte not read yet, or it is a lone CR
            ++next;
        }
        text = position_;
        length = static_cast<std::size_t>(stop - position_);
        position_ = next;
        return true;
    }

private:
    static constexpr char EndOfFileMark = 0x1A;

    bool Refill()
    {
        consumedBeforeBlock_ += static_cast<std::uint64_t>(end_ - buffer_);
        const std::size_t count = source_.Read(buffer_, capacity_);
        position_ = buffer_;
        end_ = buffer_ + count;
#ifdef __SSE2__
        nextSpecialByte_ = nullptr;
#else
        nextLineFeed_ = nextCarriageReturn_ = nextEndOfFileMark_ = nullptr;
#endif
        return count > 0;
    }

#ifdef __SSE2__
    const char* NextSpecialByte()
    {
        if (nextSpecialByte_ == nullptr || nextSpecialByte_ < position_)
            nextSpecialByte_ = FindSpecialByte(position_, end_);
        return nextSpecialByte_;
    }

    // The first LF, CR or 0x1A in [from, to), or `to`. All three are at most 0x1A, so a cheap test of
    // sixty-four bytes at a time skips the text; the exact test runs only on a stretch where it found one.
    static const char* FindSpecialByte(const char* from, const char* to)
    {
        for (;;) {
            while (to - from >= 64 && !MayHoldSpecialByte(from))
                from += 64;
            const char* stretchEnd = to - from >= 64 ? from + 64 : to;
            for (; stretchEnd - from >= 16; from += 16) {
                const unsigned mask = SpecialByteMask(Load(from));
                if (mask != 0)
                    return from + __builtin_ctz(mask);
            }
            for (; from != stretchEnd; ++from)
                if (*from == '\n' || *from == '\r' || *from == EndOfFileMark)
                    return from;
            if (from == to)
                return to;
            // Only another control character (a tab, a NUL, ...) passed the cheap test: go on.
        }
    }

    static __m128i Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

    // The smallest byte in each lane of the sixty-four bytes is at most 0x1A exactly when some byte is.
    static bool MayHoldSpecialByte(const char* at)
    {
        const __m128i smallest = _mm_min_epu8(_mm_min_epu8(Load(at), Load(at + 16)),
                                              _mm_min_epu8(Load(at + 32), Load(at + 48)));
        const __m128i atMostMark = _mm_cmpeq_epi8(_mm_min_epu8(smallest, _mm_set1_epi8(EndOfFileMark)), smallest);
        return _mm_movemask_epi8(atMostMark) != 0;
    }

    // One bit for each of the sixteen bytes that is LF, CR or 0x1A.
    static unsigned SpecialByteMask(__m128i bytes)
    {
        const __m128i lineFeed = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
        const __m128i carriageReturn = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'));
        const __m128i endOfFileMark = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(EndOfFileMark));
        const __m128i special = _mm_or_si128(_mm_or_si128(lineFeed, carriageReturn), endOfFileMark);
        return static_cast<unsigned>(_mm_movemask_epi8(special));
    }
#else
    // The next position of `byte` at or after the current position, or end_; searched only when the cached
    // one has been passed.
    const char* Next(char byte, const char*& cached)
    {
        if (cached == nullptr || cached < position_) {
            const void* found = std::memchr(position_, byte, static_cast<std::size_t>(end_ - position_));
            cached = found ? static_cast<const char*>(found) : end_;
        }
        return cached;
    }

    const char* NextSpecialByte()
    {
        const char* stop = Next('\n', nextLineFeed_);
        const char* carriageReturn = Next('\r', nextCarriageReturn_);
        if (carriageReturn < stop)
            stop = carriageReturn;
        const char* endOfFileMark = Next(EndOfFileMark, nextEndOfFileMark_);
        return endOfFileMark < stop ? endOfFileMark : stop;
    }
#endif

    Source& source_;
    char* buffer_;
    std::size_t capacity_;
    const char* position_;
    const char* end_;
    std::uint64_t consumedBeforeBlock_ = 0;  // bytes of the blocks before the current one
#ifdef __SSE2__
    const char* nextSpecialByte_ = nullptr;
#else
    const char* nextLineFeed_ = nullptr;
    const char* nextCarriageReturn_ = nullptr;
    const char* nextEndOfFileMark_ = nullptr;
#endif
};

#endif
