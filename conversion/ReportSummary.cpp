#include "ReportSummary.h"

#include "ConvertedRecordCheck.h"
#include "FileLayer.h"
#include "LineReader.h"
#include "ProgressFigures.h"

#include <memory>

namespace {

const std::size_t BlockSize = 256 * 1024;

template <typename Char>
void CountRecord(const ConvertedRecordCheck<Char>& check, ReportSummary& summary)
{
    const unsigned long long length = check.Length();
    if (summary.records == 0 || length < summary.shortestRecord)
        summary.shortestRecord = length;
    if (summary.records == 0 || length > summary.longestRecord)
        summary.longestRecord = length;
    ++summary.records;
    if (check.LooksConverted())
        ++summary.convertedRecords;
}

void CountLineEnding(const LineEnding& ending, ReportSummary& summary)
{
    summary.loneCarriageReturns += static_cast<long long>(ending.loneCarriageReturns);
    if (ending.lineBreak == LineBreak::LineFeed)
        ++summary.lineFeedBreaks;
    else if (ending.lineBreak == LineBreak::EndMark)
        ++summary.endMarkBreaks;
}

}  // namespace

ReportSummary SummarizeReportFile(const NativeString& reportPath, ProgressSink& progress)
{
    CheckPathLength(reportPath);
    InputFile input(reportPath);
    progress.SetMaximum(ProgressMaximumFor(input.Size()));

    ReportSummary summary;
    summary.layout = RecordLayoutFor(reportPath);
    std::unique_ptr<char[]> block(new char[BlockSize]);
    LineReader<InputFile> reader(input, block.get(), BlockSize);
    ConvertedRecordCheck<char> check(summary.layout);
    long long lineCount = 0;
    LineEnding lastEnding{LineBreak::CarriageReturnLineFeed, 0};
    while (!reader.AtEnd()) {
        ++lineCount;
        const bool isRecord = lineCount > HeaderLineCount;
        check.BeginLine();
        lastEnding = reader.ReadLine([&](const char* data, std::size_t count) {
            if (isRecord)
                check.Feed(data, count);
        });
        if (isRecord)
            CountRecord(check, summary);
        CountLineEnding(lastEnding, summary);
        if (lastEnding.lineBreak == LineBreak::EndMark && reader.AtEnd()) {
            // The text ends with this 0x1A: it is the file's end mark, not a break between lines.
            --summary.endMarkBreaks;
            summary.endMarkOffset = reader.Offset() - 1;
        }
        progress.SetPosition(ProgressPositionFor(lineCount));
        progress.ProcessPendingEvents();
    }
    if (reader.StoppedAtEndMark() && !summary.endMarkOffset)
        summary.endMarkOffset = reader.Offset();
    summary.headerLines = lineCount < HeaderLineCount ? lineCount : HeaderLineCount;
    summary.lastLineUnended = lineCount > 0 && lastEnding.lineBreak == LineBreak::FileEnd;
    input.Close();
    return summary;
}
