/*
 * Reads a report once, line by line, and fills a ReportSummary with what a conversion would meet:
 * how many header lines and records there are, the shortest and longest record, how many records
 * look converted already, which kinds of line break occur, how many lone CRs there are, and where
 * any 0x1A stops the text. LineReader supplies the lines. A Columns object counts each record's
 * columns the way the conversion would: as bytes, or as UTF-16 units after decoding in a
 * multi-byte code page. Progress is reported after every line.
 */
#include "ReportSummary.h"

#include "ConvertedRecordCheck.h"
#include "FileLayer.h"
#include "LineReader.h"
#include "ProgressFigures.h"

#include <memory>

#ifdef _WIN32
#include "AnsiCodePage.h"
#include "MultiByteDecoder.h"
#endif

namespace {

// The reader's buffer size. Lines are handed over in pieces, so a line of any length needs no more
// memory than this.
const std::size_t BlockSize = 256 * 1024;

// A record's columns as the conversion counts them: its bytes, in POSIX and the single-byte code pages.
class ByteColumns {
public:
    explicit ByteColumns(RecordLayout layout) : check_(layout) {}
    void BeginLine() { check_.BeginLine(); }
    void Feed(const char* data, std::size_t count) { check_.Feed(data, count); }
    // Returns the check itself, so CountRecord reads the finished record through the same
    // BeginLine/Feed/EndLine interface that DecodedColumns offers.
    const ConvertedRecordCheck<char>& EndLine() { return check_; }

private:
    ConvertedRecordCheck<char> check_;
};

#ifdef _WIN32
// In a multi-byte ANSI code page: the UTF-16 units of the decoded record.
class DecodedColumns {
public:
    DecodedColumns(UINT codePage, RecordLayout layout) : decoder_(codePage), check_(layout) {}
    void BeginLine()
    {
        decoder_.BeginLine();
        check_.BeginLine();
    }
    // Bytes go to the decoder, which passes the UTF-16 units it completes on to the check through
    // DecodedTo.
    void Feed(const char* data, std::size_t count) { decoder_.Feed(data, count, DecodedTo{check_}); }
    const ConvertedRecordCheck<wchar_t>& EndLine()
    {
        // The decoder's remainder has to be flushed before the check is returned; otherwise the
        // record's last units would be missing from its length.
        decoder_.EndLine(DecodedTo{check_});
        return check_;
    }

private:
    struct DecodedTo {
        ConvertedRecordCheck<wchar_t>& check;
        void operator()(const wchar_t* text, std::size_t count) const { check.Feed(text, count); }
    };

    MultiByteDecoder decoder_;
    ConvertedRecordCheck<wchar_t> check_;
};
#endif

template <typename Char>
void CountRecord(const ConvertedRecordCheck<Char>& check, ReportSummary& summary)
{
    const unsigned long long length = check.Length();
    // The first record sets both extremes, whatever they held before.
    if (summary.records == 0 || length < summary.shortestRecord)
        summary.shortestRecord = length;
    if (summary.records == 0 || length > summary.longestRecord)
        summary.longestRecord = length;
    ++summary.records;
    if (check.LooksConverted())
        ++summary.convertedRecords;
}

// CR LF and file-end breaks are not counted here; lastLineUnended records a final line that ended
// at the file's end.
void CountLineEnding(const LineEnding& ending, ReportSummary& summary)
{
    summary.loneCarriageReturns += static_cast<long long>(ending.loneCarriageReturns);
    if (ending.lineBreak == LineBreak::LineFeed)
        ++summary.lineFeedBreaks;
    else if (ending.lineBreak == LineBreak::EndMark)
        ++summary.endMarkBreaks;
}

// Every line as a conversion reads it: lines 1 to 8 are header lines, every later line a record.
template <typename Columns>
void SummarizeLinesCounting(LineReader<InputFile>& reader, Columns& columns, ReportSummary& summary, ProgressSink& progress)
{
    long long lineCount = 0;
    LineEnding lastEnding{LineBreak::CarriageReturnLineFeed, 0};
    while (!reader.AtEnd()) {
        ++lineCount;
        const bool isRecord = lineCount > HeaderLineCount;
        if (isRecord)
            columns.BeginLine();
        lastEnding = reader.ReadLine([&columns, isRecord](const char* data, std::size_t count) {
            if (isRecord)
                columns.Feed(data, count);
        });
        if (isRecord)
            CountRecord(columns.EndLine(), summary);
        CountLineEnding(lastEnding, summary);
        // Example: for the input "A" followed by 0x1A, ReadLine consumes the 0x1A, Offset() is 2,
        // and AtEnd() is true, so endMarkOffset becomes 1, the position of the 0x1A itself.
        if (lastEnding.lineBreak == LineBreak::EndMark && reader.AtEnd()) {
            // The text ends with this 0x1A: it is the file's end mark, not a break between lines.
            --summary.endMarkBreaks;
            summary.endMarkOffset = reader.Offset() - 1;
        }
        progress.SetPosition(ProgressPositionFor(lineCount));
        progress.ProcessPendingEvents();
    }
    // A 0x1A at the start of a line stops AtEnd() without being consumed, so Offset() is its own
    // position.
    if (reader.StoppedAtEndMark() && !summary.endMarkOffset)
        summary.endMarkOffset = reader.Offset();
    // Example: a file of 5 lines reports 5 header lines and no records.
    summary.headerLines = lineCount < HeaderLineCount ? lineCount : HeaderLineCount;
    summary.lastLineUnended = lineCount > 0 && lastEnding.lineBreak == LineBreak::FileEnd;
}

// A record's columns are counted as the conversion counts them in this system's code page.
void SummarizeLines(LineReader<InputFile>& reader, ReportSummary& summary, ProgressSink& progress)
{
#ifdef _WIN32
    // In a multi-byte code page a column is a UTF-16 unit, as MultiByteLineConverter counts it.
    if (!IsSingleByteCodePage(StartupAnsiCodePage())) {
        DecodedColumns columns(StartupAnsiCodePage(), summary.layout);
        SummarizeLinesCounting(reader, columns, summary, progress);
        return;
    }
#endif
    ByteColumns columns(summary.layout);
    SummarizeLinesCounting(reader, columns, summary, progress);
}

}  // namespace

ReportSummary SummarizeReportFile(const NativeString& reportPath, ProgressSink& progress)
{
    CheckPathLength(reportPath);
    InputFile input(reportPath);
    // The progress scale is taken from the file's size before any line is read, as ProgressSink
    // requires.
    progress.SetMaximum(ProgressMaximumFor(input.Size()));

    ReportSummary summary;
    summary.layout = RecordLayoutFor(reportPath);
    std::unique_ptr<char[]> block(new char[BlockSize]);
    LineReader<InputFile> reader(input, block.get(), BlockSize);
    SummarizeLines(reader, summary, progress);
    input.Close();
    return summary;
}
