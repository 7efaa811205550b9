#ifndef JAROKONV_LINE_READER_H
#define JAROKONV_LINE_READER_H

#include <cstddef>
#include <cstring>

// Splits the bytes of a report into lines by its reading rules:
//   LF ends a line; CR LF ends a line; a CR before any other byte is dropped and the line goes on (so CR CR LF
//   is one break); 0x1A ends a line and is consumed, and a 0x1A at the start of a line ends the input; a CR
//   before 0x1A or before the end of the file ends the line. Every other byte, NUL included, is line text.
//
// Source is anything with `std::size_t Read(char* buffer, std::size_t capacity)` returning 0 at the end.
// The reader works in blocks of the caller's buffer and hands a line over in pieces, so a line of any
// length costs no more memory than the buffer. Each special byte is searched for once per block: the next
// position of each is kept until the reader has passed it.
template <typename Source>
class LineReader {
public:
    LineReader(Source& source, char* buffer, std::size_t capacity)
        : source_(source), buffer_(buffer), capacity_(capacity)
    {
    }

    // True when no byte is left or the next byte is 0x1A. Consumes nothing.
    bool AtEnd()
    {
        if (position_ == end_ && !Refill())
            return true;
        return *position_ == EndOfFileMark;
    }

    // Reads one line and its break, handing the line's text to `onPiece(const char* data, std::size_t count)`
    // in order (possibly in several pieces, possibly none for an empty line).
    template <typename OnPiece>
    void ReadLine(OnPiece&& onPiece)
    {
        for (;;) {
            if (position_ == end_ && !Refill())
                return;  // the physical end of the file ends the line
            const char* stop = NextSpecialByte();
            if (stop != position_)
                onPiece(position_, static_cast<std::size_t>(stop - position_));
            if (stop == end_) {
                position_ = end_;
                continue;
            }
            const char special = *stop;
            position_ = stop + 1;
            if (special != '\r')
                return;  // LF or 0x1A: consumed, the line ends
            if (position_ == end_ && !Refill())
                return;  // CR at the end of the file
            if (*position_ == '\n' || *position_ == EndOfFileMark) {
                ++position_;
                return;
            }
            // A lone CR: dropped, the line goes on.
        }
    }

private:
    static constexpr char EndOfFileMark = 0x1A;

    bool Refill()
    {
        const std::size_t count = source_.Read(buffer_, capacity_);
        position_ = buffer_;
        end_ = buffer_ + count;
        nextLineFeed_ = nextCarriageReturn_ = nextEndOfFileMark_ = nullptr;
        return count > 0;
    }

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

    Source& source_;
    char* buffer_;
    std::size_t capacity_;
    const char* position_ = nullptr;
    const char* end_ = nullptr;
    const char* nextLineFeed_ = nullptr;
    const char* nextCarriageReturn_ = nullptr;
    const char* nextEndOfFileMark_ = nullptr;
};

#endif
