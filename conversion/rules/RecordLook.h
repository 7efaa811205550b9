#ifndef JAROKONV_RECORD_LOOK_H
#define JAROKONV_RECORD_LOOK_H

#include "rules/RecordRules.h"

#include <cstddef>
#include <cstring>

// Tells whether a record already holds blanks at all eleven places where the rewrite inserts them, as a
// record converted once does: a record of M columns is taken for the output of a line of M - 11.
// The line arrives in pieces and any length costs the same memory: it keeps the line's first
// columns, which hold every place it asks about except a run at the end of a long record, and the number
// of blanks the line ends in, which answers for that run (it is always the line's last eight columns).
// Usage per record: BeginLine(); Feed(...) any number of times; then Length() and LooksConverted().
template <typename Char>
class RecordLook {
public:
    explicit RecordLook(const RecordLayout& layout) : layout_(layout) {}

    void BeginLine()
    {
        length_ = 0;
        trailingBlanks_ = 0;
    }

    void Feed(const Char* data, std::size_t count)
    {
        if (length_ < HeadSize) {
            const std::size_t take = count < HeadSize - length_ ? count : static_cast<std::size_t>(HeadSize - length_);
            std::memcpy(head_ + length_, data, take * sizeof(Char));
        }
        std::size_t blanksAtEnd = 0;
        while (blanksAtEnd < count && data[count - 1 - blanksAtEnd] == Blank)
            ++blanksAtEnd;
        trailingBlanks_ = blanksAtEnd == count ? trailingBlanks_ + count : blanksAtEnd;
        length_ += count;
    }

    // The record's length in columns.
    unsigned long long Length() const { return length_; }

    // Before the line has ended: true when it can no longer look converted, whatever follows. Once it holds
    // the columns of a converted line of at least 23, its three single blanks have their final places.
    bool CannotLookConverted() const
    {
        if (length_ < RecordRanges::Range3End + RecordRanges::AddedLength)
            return false;
        const InsertedBlanks places = InsertedBlanksFor(RecordRanges::Range3End, layout_);
        for (const unsigned long long position : places.singleBlanks)
            if (head_[position] != Blank)
                return true;
        return false;
    }

    bool LooksConverted() const
    {
        if (length_ < RecordRanges::AddedLength)
            return false;
        const InsertedBlanks places = InsertedBlanksFor(length_ - RecordRanges::AddedLength, layout_);
        for (const unsigned long long position : places.singleBlanks)
            if (!IsBlankAt(position))
                return false;
        for (std::size_t i = 0; i < RecordRanges::RunOfBlanks; ++i)
            if (!IsBlankAt(places.runStart + i))
                return false;
        return true;
    }

    // Whether the record also shows that its blanks were inserted: a conversion puts each single blank
    // between the last column of a field and the first of the next, and the first fields of a record
    // (columns 1 to 23, the codes) are written without blanks. So each single blank stands between two
    // other characters, apart from the run. A blank record, a short one (whose blanks all gather at its
    // end) or one with an empty field holds blanks at the places by chance and shows nothing.
    bool ShowsInsertion() const
    {
        if (!LooksConverted() || length_ < RecordRanges::Range3End + 1 + RecordRanges::AddedLength)
            return false;
        const InsertedBlanks places = InsertedBlanksFor(length_ - RecordRanges::AddedLength, layout_);
        for (const unsigned long long position : places.singleBlanks)
            if (head_[position - 1] == Blank || head_[position + 1] == Blank)
                return false;
        return true;
    }

private:
    static constexpr Char Blank = ' ';
    // A run that stands before a column ends at the same output column however long the record is; the
    // head reaches to the end of the latest such run in any layout.
    static constexpr unsigned long long HeadSize = MostColumnsBeforeARun() + RecordRanges::AddedLength;

    // Past the head only the places of a run at the end of the line are asked about: its last eight columns.
    bool IsBlankAt(unsigned long long position) const
    {
        return position < HeadSize ? head_[position] == Blank : position >= length_ - trailingBlanks_;
    }

    RecordLayout layout_;
    unsigned long long length_ = 0;
    unsigned long long trailingBlanks_ = 0;
    Char head_[HeadSize] = {};
};

#endif
