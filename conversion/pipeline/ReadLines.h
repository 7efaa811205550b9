#ifndef JAROKONV_READ_LINES_H
#define JAROKONV_READ_LINES_H

#include "pipeline/ByteLineConverter.h"
#include "pipeline/LineReader.h"
#include "base/ProgressFigures.h"
#include "base/ProgressSink.h"
#include "rules/RecordRules.h"

#include <cstddef>

// The read loop of every run: every line of the reader into `lines`, the progress reported after each.
// Whatever reads a report plugs in as `lines`: a converter (ByteLineConverter, MultiByteLineConverter) or a
// count of what the report holds. It has BeginLine(bool isRecord), Feed(const char*, std::size_t) for each
// piece of the line's text, and EndLine(const LineEnding&) with what ended the line.

template <typename Source, typename Scan, typename Lines>
void TakeLineInPieces(BasicLineReader<Source, Scan>& reader, Lines& lines, bool isRecord)
{
    lines.BeginLine(isRecord);
    lines.EndLine(reader.ReadLine([&lines](const char* data, std::size_t count) { lines.Feed(data, count); }));
}

// Any plug takes the line in the pieces the reader hands over.
template <typename Source, typename Scan, typename Lines>
void TakeLine(BasicLineReader<Source, Scan>& reader, Lines& lines, bool isRecord)
{
    TakeLineInPieces(reader, lines, isRecord);
}

// The single-byte converter takes a line that lies whole in the reader's block in one call, which is most
// of the time cost of a run; a line across blocks or with a lone CR goes the ordinary way. Forced into the
// read loop: GCC leaves it a call of its own once the rewrite reads its run's column from the layout's row,
// which costs a run of short records about a tenth more instructions.
template <typename Source, typename Scan, typename Output>
[[gnu::always_inline]] inline void TakeLine(BasicLineReader<Source, Scan>& reader, ByteLineConverter<Output>& converter,
                                            bool isRecord)
{
    const char* text = nullptr;
    std::size_t count = 0;
    if (reader.ReadWholeLine(text, count))
        converter.ConvertWholeLine(isRecord, text, count);
    else
        TakeLineInPieces(reader, converter, isRecord);
}

// Returns how many lines there were; lines 1 to 8 are header lines, every later line a record. Before each
// line it asks `keepReading()`: a reader that has learnt what it wanted stops there.
template <typename Source, typename Scan, typename Lines, typename KeepReading>
long long ReadLinesWhile(BasicLineReader<Source, Scan>& reader, Lines& lines, ProgressSink& progress,
                         KeepReading keepReading)
{
    long long lineCount = 0;
    while (keepReading() && !reader.AtEnd()) {
        ++lineCount;
        TakeLine(reader, lines, lineCount > HeaderLineCount);
        progress.SetPosition(ProgressPositionFor(lineCount));
        progress.YieldAfterLine();
    }
    return lineCount;
}

// Every line of the reader.
template <typename Source, typename Scan, typename Lines>
long long ReadLines(BasicLineReader<Source, Scan>& reader, Lines& lines, ProgressSink& progress)
{
    return ReadLinesWhile(reader, lines, progress, [] { return true; });
}

#endif
