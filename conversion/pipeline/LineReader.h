#ifndef JAROKONV_LINE_READER_H
#define JAROKONV_LINE_READER_H

#include "pipeline/LineEnding.h"
#include "pipeline/BreakByteScan.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// Splits the bytes of a report into lines by its reading rules:
//   LF ends a line; CR LF ends a line; a CR before any other byte is dropped and the line goes on (so CR CR LF
//   is one break); 0x1A ends a line and is consumed, and a 0x1A at the start of a line ends the input; a CR
//   before 0x1A or before the end of the file ends the line. Every other byte, NUL included, is line text.
//
// Source is anything with `std::size_t Read(char* buffer, std::size_t capacity)` returning 0 at the end.
// The reader works in blocks of the caller's buffer and hands a line over in pieces, so a line of any
// length costs no more memory than the buffer. The bytes that break lines are found by Scan, one of the
// byte scans of BreakByteScan.h; LineReader below takes the one its build uses.
template <typename Source, typename Scan>
class BasicLineReader {
public:
    BasicLineReader(Source& source, char* buffer, std::size_t capacity)
        : source_(source), buffer_(buffer), capacity_(capacity), position_(buffer), end_(buffer)
    {
    }

    // True when no byte is left or the next byte is 0x1A. Consumes nothing.
    bool AtEnd()
    {
        if (position_ == end_ && !Refill())
            return true;
        return *position_ == EndMark;
    }

    // After AtEnd() returned true: whether the input stopped at a 0x1A (at Offset()) rather than at the
    // physical end of the file.
    bool StoppedAtEndMark() const { return position_ != end_; }

    // After AtEnd() returned true: the 0x1A where the text ends, counted from the file's start; nothing when
    // the text ran to the physical end of the file. A 0x1A that ended the last line is that end mark, even
    // when another 0x1A follows it.
    std::optional<std::uint64_t> EndMarkOffset() const
    {
        const char lastConsumed = position_ != buffer_ ? position_[-1] : lastByteOfEarlierBlocks_;
        if (Offset() > 0 && lastConsumed == EndMark)
            return Offset() - 1;
        if (StoppedAtEndMark())
            return Offset();
        return std::nullopt;
    }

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
            const char* stop = NextBreakByte();
            if (stop != position_)
                onPiece(position_, static_cast<std::size_t>(stop - position_));
            if (stop == end_) {
                position_ = end_;
                continue;
            }
            const char breakByte = *stop;
            position_ = stop + 1;
            if (breakByte != '\r')  // LF or 0x1A: consumed, the line ends
                return {breakByte == '\n' ? LineBreak::LineFeed : LineBreak::EndMark, loneCarriageReturns};
            if (position_ == end_ && !Refill())
                return {LineBreak::FileEnd, loneCarriageReturns + 1};
            if (*position_ == '\n') {
                ++position_;
                return {LineBreak::CarriageReturnLineFeed, loneCarriageReturns};
            }
            if (*position_ == EndMark) {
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
        const char* stop = NextBreakByte();
        if (stop == end_)
            return false;
        const char* next = stop + 1;
        if (*stop == '\r') {
            if (next == end_ || (*next != '\n' && *next != EndMark))
                return false;  // the CR's meaning depends on a byte not read yet, or it is a lone CR
            ++next;
        }
        text = position_;
        length = static_cast<std::size_t>(stop - position_);
        position_ = next;
        return true;
    }

private:
    const char* NextBreakByte() { return scan_.Next(position_, end_); }

    bool Refill()
    {
        consumedBeforeBlock_ += static_cast<std::uint64_t>(end_ - buffer_);
        if (end_ != buffer_)
            lastByteOfEarlierBlocks_ = end_[-1];
        const std::size_t count = source_.Read(buffer_, capacity_);
        position_ = buffer_;
        end_ = buffer_ + count;
        scan_.Reset();
        return count > 0;
    }

    Source& source_;
    char* buffer_;
    std::size_t capacity_;
    const char* position_;
    const char* end_;
    std::uint64_t consumedBeforeBlock_ = 0;  // bytes of the blocks before the current one
    char lastByteOfEarlierBlocks_ = 0;       // the last byte of the blocks before the current one
    Scan scan_;
};

template <typename Source>
class LineReader : public BasicLineReader<Source, BreakByteScan> {
public:
    using BasicLineReader<Source, BreakByteScan>::BasicLineReader;
};

#endif
