#include "run/ReportSummary.h"

#include "base/ProgressFigures.h"
#include "pipeline/LineReader.h"
#include "pipeline/ReadLines.h"
#include "platform/FileLayer.h"
#include "run/ConverterChoice.h"
#include "run/RunBlocks.h"

#include <memory>

namespace {

void CountRecord(const EncodedRecordLook& check, ReportSummary& summary)
{
    const unsigned long long length = check.Length();
    if (summary.records == 0 || length < summary.shortestRecord)
        summary.shortestRecord = length;
    if (summary.records == 0 || length > summary.longestRecord)
        summary.longestRecord = length;
    ++summary.records;
    if (check.LooksConverted())
        ++summary.convertedRecords;
    if (check.ShowsInsertion())
        ++summary.recordsShowingInsertion;
}

void CountLineEnding(const LineEnding& ending, ReportSummary& summary)
{
    summary.loneCarriageReturns += static_cast<long long>(ending.loneCarriageReturns);
    if (ending.lineBreak == LineBreak::LineFeed)
        ++summary.lineFeedBreaks;
    else if (ending.lineBreak == LineBreak::EndMark)
        ++summary.endMarkBreaks;
}

// The summary's part of the read loop (ReadLines): a record's columns counted as the conversion counts
// them in this system's code page, and every line's break.
class SummarizedLines {
public:
    SummarizedLines(EncodedRecordLook& look, ReportSummary& summary) : look_(look), summary_(summary) {}

    void BeginLine(bool isRecord)
    {
        isRecord_ = isRecord;
        if (isRecord_)
            look_.BeginLine();
    }

    void Feed(const char* data, std::size_t count)
    {
        if (isRecord_)
            look_.Feed(data, count);
    }

    void EndLine(const LineEnding& ending)
    {
        if (isRecord_) {
            look_.EndLine();
            CountRecord(look_, summary_);
        }
        CountLineEnding(ending, summary_);
        lastEnding_ = ending;
    }

    // After the loop, which read `lineCount` lines and stopped at `endMarkOffset`, if anywhere.
    void Finish(long long lineCount, std::optional<std::uint64_t> endMarkOffset)
    {
        // A 0x1A that ended the last line is the file's end mark, not a break between lines.
        if (lastEnding_.lineBreak == LineBreak::EndMark)
            --summary_.endMarkBreaks;
        summary_.endMarkOffset = endMarkOffset;
        summary_.headerLines = lineCount < HeaderLineCount ? lineCount : HeaderLineCount;
        summary_.lastLineUnended = lineCount > 0 && lastEnding_.lineBreak == LineBreak::FileEnd;
    }

private:
    EncodedRecordLook& look_;
    ReportSummary& summary_;
    bool isRecord_ = false;
    LineEnding lastEnding_{LineBreak::CarriageReturnLineFeed, 0};
};

// The file as the summary reads it. When only "looks converted" is asked and the record being read can no
// longer look converted, the answer is known: the rest of the file is not read, which the reader takes for
// the file's end. A report of one huge record is then read no further than the block that settles it.
// Before each block the caller may stop the reading, as a run's (see StoppableSource).
class SummaryInput {
public:
    SummaryInput(InputFile& file, const EncodedRecordLook& record, bool stopWhenSettled, ProgressSink& progress)
        : file_(file), record_(record), stopWhenSettled_(stopWhenSettled), progress_(progress)
    {
    }

    std::size_t Read(char* buffer, std::size_t capacity)
    {
        if (stopWhenSettled_ && record_.CannotLookConverted())
            return 0;
        progress_.StopIfAsked();
        return file_.Read(buffer, capacity);
    }

private:
    InputFile& file_;
    const EncodedRecordLook& record_;
    bool stopWhenSettled_;
    ProgressSink& progress_;
};

}  // namespace

ReportSummary SummarizeReportFile(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks,
                                  SummaryExtent extent)
{
    CheckPathLength(reportPath);
    RefuseDeviceName(reportPath);
    InputFile input(reportPath);
    const ReportSummary summary = SummarizeOpenReport(input, reportPath, progress, blocks, extent);
    input.Close();
    return summary;
}

ReportSummary SummarizeOpenReport(InputFile& input, const NativeString& reportPath, ProgressSink& progress,
                                  RunBlocks& blocks, SummaryExtent extent)
{
    progress.SetMaximum(ProgressMaximumFor(input.Size()));

    ReportSummary summary;
    summary.layout = RecordLayoutFor(reportPath);
    const bool toFirstUnconverted = extent == SummaryExtent::UntilARecordIsNotConverted;
    const std::unique_ptr<EncodedRecordLook> look = RecordLookInAnsiCodePage(summary.layout);
    SummaryInput source(input, *look, toFirstUnconverted, progress);
    LineReader<SummaryInput> reader = blocks.ReaderOf(source);
    SummarizedLines lines(*look, summary);
    const long long lineCount = ReadLinesWhile(reader, lines, progress, [&summary, toFirstUnconverted] {
        return !toFirstUnconverted || summary.convertedRecords == summary.records;
    });
    lines.Finish(lineCount, reader.EndMarkOffset());
    return summary;
}
