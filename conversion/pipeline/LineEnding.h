#ifndef JAROKONV_LINE_ENDING_H
#define JAROKONV_LINE_ENDING_H

#include <cstddef>

// The end mark: a 0x1A at the start of a line ends the text, one inside a line ends the line.
constexpr char EndMark = 0x1A;

// What ended a line that LineReader::ReadLine took. A CR before 0x1A or before the end of the file belongs
// to that break.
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

#endif
