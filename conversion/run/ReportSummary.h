#ifndef JAROKONV_REPORT_SUMMARY_H
#define JAROKONV_REPORT_SUMMARY_H

#include "base/NativeString.h"
#include "base/ProgressSink.h"
#include "rules/RecordRules.h"
#include "run/RunBlocks.h"

#include <cstdint>
#include <optional>

class InputFile;

// What a report holds, read by the same rules as a conversion: its lines, how far its records already
// look converted, and the line breaks and end mark that a conversion would change.
struct ReportSummary {
    RecordLayout layout = RecordLayout::Column195;
    long long headerLines = 0;
    long long records = 0;
    long long convertedRecords = 0;         // records holding blanks at all eleven places the rewrite inserts them
    long long recordsShowingInsertion = 0;  // of those, records whose blanks stand where only a conversion puts
                                            // them (see RecordLook::ShowsInsertion)
    unsigned long long shortestRecord = 0;  // lengths in columns, as the rewrite counts them
    unsigned long long longestRecord = 0;
    long long lineFeedBreaks = 0;                // lines ended by an LF without a CR before it
    long long loneCarriageReturns = 0;           // CRs that no LF follows
    long long endMarkBreaks = 0;                 // 0x1A bytes that ended a line with more lines after it
    bool lastLineUnended = false;                // the file ends right after the last line's text (or a lone CR)
    std::optional<std::uint64_t> endMarkOffset;  // the 0x1A where the text ends, from the file's start
};

// What --info calls "looks converted": every record already holds the blanks a conversion inserts, so
// converting the file again would insert them twice, and at least one shows that they were inserted. A
// file without records does not, nor one whose records are blank at those places by chance.
inline bool LooksConverted(const ReportSummary& summary)
{
    return summary.records > 0 && summary.convertedRecords == summary.records && summary.recordsShowingInsertion > 0;
}

// How far a summary reads. The first record that is not converted settles whether the file looks converted,
// so a summary that asks that alone reads an unconverted report's first records (of a huge record, the first
// block), not all of it; such a summary answers LooksConverted and nothing else.
enum class SummaryExtent { WholeFile, UntilARecordIsNotConverted };

// Reads the report at reportPath and changes nothing: no rename, no write. Progress is reported as a
// conversion reports it, and the file is read through the caller's blocks. A symbolic link at the name is
// refused (681): the caller names the file a followed link points to. Throws EInOutError at the first
// failed file operation.
ReportSummary SummarizeReportFile(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks,
                                  SummaryExtent extent = SummaryExtent::WholeFile);
// The same, on a report the caller opened from reportPath; reads it from where it is, and leaves it open.
ReportSummary SummarizeOpenReport(InputFile& report, const NativeString& reportPath, ProgressSink& progress,
                                  RunBlocks& blocks, SummaryExtent extent = SummaryExtent::WholeFile);

#endif
