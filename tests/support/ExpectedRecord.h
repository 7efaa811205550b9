#ifndef JAROKONV_TESTS_EXPECTED_RECORD_H
#define JAROKONV_TESTS_EXPECTED_RECORD_H

// The record rewrite written out plainly, range by range: the one oracle that every suite checks records
// against. It shares no code with the streaming rewriter it checks.

#include "rules/RecordRules.h"

#include <string>

// Columns first..last (1-based) of `line`, as far as the line reaches; empty when it ends before `first`.
template <class Char>
std::basic_string<Char> ColumnsOf(const std::basic_string<Char>& line, unsigned long long first,
                                  unsigned long long last)
{
    const unsigned long long end = last < line.size() ? last : line.size();
    if (first > end)
        return {};
    return line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(end - first + 1));
}

// A record as its conversion must read: columns 1-9, 10-14, 15-23 each followed by a blank, then the
// columns from 24 up to the layout's run, eight blanks, and the rest (nothing when the run ends the line):
// for Column195 24-194, the blanks and 195 to the end; for EndPadded (names ending in ".AMB") 24 to the end
// and the blanks. A column is one `Char`: a byte, or a UTF-16 unit.
template <class Char>
std::basic_string<Char> ExpectedRecord(const std::basic_string<Char>& line, const RecordLayout& layout)
{
    const std::basic_string<Char> blank(1, Char(' '));
    const std::basic_string<Char> eightBlanks(8, Char(' '));
    const std::size_t end = line.size();
    const unsigned long long run = layout.runBeforeColumn;
    return ColumnsOf(line, 1, 9) + blank + ColumnsOf(line, 10, 14) + blank + ColumnsOf(line, 15, 23) + blank +
           ColumnsOf(line, 24, run - 1) + eightBlanks + ColumnsOf(line, run, end);
}

#endif
