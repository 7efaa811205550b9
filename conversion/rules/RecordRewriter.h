#ifndef JAROKONV_RECORD_REWRITER_H
#define JAROKONV_RECORD_REWRITER_H

#include "rules/RecordRules.h"

#include <cstddef>
#include <cstring>

// One data line rewritten: a blank after columns 9, 14 and 23, and eight blanks where the layout puts them
// (see RecordLayouts). The result is always 11 characters longer. A column is one Char: a byte of a
// single-byte code page, or a UTF-16 code unit.
//
// A line may arrive in pieces, so that a line of any length needs no more memory than its current piece.
// Output goes to `emit(const Char* data, std::size_t count)`, in order.
// Usage per line: BeginLine(); Feed(...) any number of times; EndLine(...). Or RewriteWholeLine.
//
// Separators are emitted as soon as the line reaches their column; EndLine adds those it never reached.
// The eight blanks "before column 195" and "at the end of a line of 194 or fewer" are the same place, so
// one boundary covers both; a layout whose run stands before a column no line reaches ends every line with
// it.
template <typename Char>
class RecordRewriter : private RecordRanges {
public:
    explicit RecordRewriter(const RecordLayout& layout) : columnsBeforeRun_(layout.ColumnsBeforeRun()) {}

    void BeginLine() { column_ = 0; }

    template <typename Emit>
    void Feed(const Char* data, std::size_t count, Emit&& emit)
    {
        if (column_ == 0 && count >= Range3End) {
            // The usual case: a piece that holds the whole of ranges 1 to 3. Assembling them with their
            // blanks here saves the output five small pieces per record.
            Char head[Range3End + SingleBlanks];
            CopyHeadWithBlanks(data, head);
            emit(static_cast<const Char*>(head), sizeof head / sizeof head[0]);
            data += Range3End;
            count -= Range3End;
            column_ = Range3End;
        }
        while (count > 0) {
            if (column_ >= columnsBeforeRun_) {
                // Past every boundary (the usual case for most of a record): one copy.
                emit(data, count);
                column_ += count;
                return;
            }
            const unsigned long long boundary = NextBoundary();
            const std::size_t take = count < boundary - column_ ? count : static_cast<std::size_t>(boundary - column_);
            emit(data, take);
            data += take;
            count -= take;
            column_ += take;
            if (column_ == boundary)
                emit(Blanks(), boundary == columnsBeforeRun_ ? RunOfBlanks : 1);
        }
    }

    template <typename Emit>
    void EndLine(Emit&& emit)
    {
        std::size_t pending = 0;
        for (unsigned long long singleBlankAfter : {Range1End, Range2End, Range3End})
            if (column_ < singleBlankAfter)
                ++pending;
        if (column_ < columnsBeforeRun_)
            pending += RunOfBlanks;
        if (pending > 0)
            emit(Blanks(), pending);
    }

    // A whole line at once into `out`, which has room for `count + AddedLength` characters; returns the end
    // of what was written. The same result as BeginLine, Feed and EndLine, but a line that holds ranges 1 to
    // 3 is built with a few copies instead of a stream of pieces.
    Char* RewriteWholeLine(const Char* data, std::size_t count, Char* out)
    {
        auto append = [&out](const Char* piece, std::size_t size) { out = CopyChars(piece, size, out); };
        if (count < Range3End) {
            BeginLine();
            Feed(data, count, append);
            EndLine(append);
            return out;
        }
        out = CopyHeadWithBlanks(data, out);
        const std::size_t beforeRun = count < columnsBeforeRun_ ? count : static_cast<std::size_t>(columnsBeforeRun_);
        // The latest run of any layout has a count fixed when compiled, which becomes a few moves, not a call.
        if (beforeRun == MostColumnsBeforeARun())
            append(data + Range3End, MostColumnsBeforeARun() - Range3End);
        else
            append(data + Range3End, beforeRun - Range3End);
        append(Blanks(), RunOfBlanks);
        if (beforeRun < count)
            append(data + beforeRun, count - beforeRun);
        return out;
    }

private:
    // memcpy, which compilers turn into a few moves when the count is fixed (std::copy_n may become a call).
    static Char* CopyChars(const Char* from, std::size_t count, Char* to)
    {
        std::memcpy(to, from, count * sizeof(Char));
        return to + count;
    }

    // Ranges 1 to 3 of a line that holds them all, each followed by its blank; returns the end in `out`.
    static Char* CopyHeadWithBlanks(const Char* data, Char* out)
    {
        out = CopyChars(data, Range1End, out);
        *out++ = ' ';
        out = CopyChars(data + Range1End, Range2End - Range1End, out);
        *out++ = ' ';
        out = CopyChars(data + Range2End, Range3End - Range2End, out);
        *out++ = ' ';
        return out;
    }

    unsigned long long NextBoundary() const
    {
        return column_ < Range1End   ? Range1End
               : column_ < Range2End ? Range2End
               : column_ < Range3End ? Range3End
                                     : columnsBeforeRun_;
    }

    // Enough blanks for everything EndLine may owe: three single blanks and the run of eight.
    static const Char* Blanks()
    {
        static const Char blanks[] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        return blanks;
    }

    unsigned long long columnsBeforeRun_;  // the run's boundary, the last of a line
    unsigned long long column_ = 0;        // characters of the current line seen so far
};

#endif
