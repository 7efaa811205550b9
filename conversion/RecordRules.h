#ifndef JAROKONV_RECORD_RULES_H
#define JAROKONV_RECORD_RULES_H

#include <algorithm>
#include <cstddef>
#include <string>

// Lines 1 to 8 of a report are copied unchanged; every later line is a data record and is rewritten.
constexpr long long HeaderLineCount = 8;

enum class RecordLayout {
    EndPadded,  // names ending in ".AMB": the eight blanks end every record
    Column195,  // every other name: the eight blanks go before column 195
};

// The report path with "_OLD" inserted before its last four characters (no search for a dot).
// Characters are UTF-16 code units in the wide form and UTF-8 characters in the narrow form.
std::wstring BackupFileName(const std::wstring& reportPath);
std::string BackupFileName(const std::string& reportPath);

// EndPadded when the last four characters, with a-z turned to A-Z and nothing else changed, are ".AMB".
RecordLayout RecordLayoutFor(const std::wstring& backupPath);
RecordLayout RecordLayoutFor(const std::string& backupPath);

// One data line rewritten: a blank after columns 9, 14 and 23, and eight blanks either at the end
// (EndPadded) or before column 195 (Column195). The result is always 11 characters longer.
// A column is one element of the string: a byte of a single-byte code page, or a UTF-16 code unit.
std::string RewriteRecordLine(const std::string& line, RecordLayout layout);
std::wstring RewriteRecordLine(const std::wstring& line, RecordLayout layout);

// The same rewrite on a line that arrives in pieces, so that a line of any length needs no more memory
// than its current piece. Output goes to `emit(const Char* data, std::size_t count)`, in order.
// Usage per line: BeginLine(); Feed(...) any number of times; EndLine(...).
//
// Separators are emitted as soon as the line reaches their column; EndLine adds those it never reached.
// For Column195 the eight blanks "after column 194" and "at the end of a line of 194 or fewer" are the
// same place, so one boundary at 194 covers both.
template <typename Char>
class RecordRewriter {
public:
    explicit RecordRewriter(RecordLayout layout) : layout_(layout) {}

    void BeginLine() { column_ = 0; }

    template <typename Emit>
    void Feed(const Char* data, std::size_t count, Emit&& emit)
    {
        if (column_ == 0 && count >= FirstRangesWidth) {
            // The usual case: a piece that holds the whole of ranges 1 to 3. Assembling them with their
            // blanks here saves the output five small pieces per record.
            Char head[FirstRangesWidth + 3];
            std::copy_n(data, 9, head);
            head[9] = ' ';
            std::copy_n(data + 9, 5, head + 10);
            head[15] = ' ';
            std::copy_n(data + 14, 9, head + 16);
            head[25] = ' ';
            emit(static_cast<const Char*>(head), sizeof head / sizeof head[0]);
            data += FirstRangesWidth;
            count -= FirstRangesWidth;
            column_ = FirstRangesWidth;
        }
        const unsigned long long lastBoundary = layout_ == RecordLayout::Column195 ? 194 : 23;
        while (count > 0) {
            if (column_ >= lastBoundary) {
                // Past every boundary (the usual case for most of a record): one copy.
                emit(data, count);
                column_ += count;
                return;
            }
            const unsigned long long boundary = NextBoundary();
            const std::size_t take =
                count < boundary - column_ ? count : static_cast<std::size_t>(boundary - column_);
            emit(data, take);
            data += take;
            count -= take;
            column_ += take;
            if (column_ == boundary)
                emit(Blanks(), boundary == 194 ? RunOfBlanks : 1);
        }
    }

    template <typename Emit>
    void EndLine(Emit&& emit)
    {
        std::size_t pending = 0;
        for (unsigned long long singleBlankColumn : {9ull, 14ull, 23ull})
            if (column_ < singleBlankColumn)
                ++pending;
        if (layout_ == RecordLayout::EndPadded || column_ < 194)
            pending += RunOfBlanks;
        if (pending > 0)
            emit(Blanks(), pending);
    }

private:
    static constexpr std::size_t RunOfBlanks = 8;
    static constexpr std::size_t FirstRangesWidth = 23;  // columns 1 to 23: ranges 1, 2 and 3

    unsigned long long NextBoundary() const
    {
        return column_ < 9 ? 9 : column_ < 14 ? 14 : column_ < 23 ? 23 : 194;
    }

    // Enough blanks for everything EndLine may owe: three single blanks and the run of eight.
    static const Char* Blanks()
    {
        static const Char blanks[] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        return blanks;
    }

    RecordLayout layout_;
    unsigned long long column_ = 0;  // characters of the current line seen so far
};

#endif
