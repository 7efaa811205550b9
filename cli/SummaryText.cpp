#include "SummaryText.h"

#include <string>

namespace {

std::string Counted(unsigned long long count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string RecordLengths(const ReportSummary& summary)
{
    if (summary.records == 0)
        return "";
    if (summary.shortestRecord == summary.longestRecord)
        return " (" + Counted(summary.longestRecord, "character", "characters") + ")";
    return " (" + std::to_string(summary.shortestRecord) + " to " +
           Counted(summary.longestRecord, "character", "characters") + ")";
}

std::string Verdict(const ReportSummary& summary)
{
    if (summary.records == 0)
        return "cannot tell";  // no record to hold the blanks either way
    if (LooksConverted(summary))
        return "looks converted";
    if (summary.convertedRecords == summary.records)
        return "cannot tell (every record is blank where a conversion puts blanks, as filler can be)";
    if (summary.convertedRecords == 0)
        return "not converted";
    return "partly converted (" + std::to_string(summary.convertedRecords) + " of " + std::to_string(summary.records) +
           " records)";
}

std::string Notes(const ReportSummary& summary)
{
    std::string notes;
    auto note = [&notes](const std::string& text) { notes += ", " + text; };
    if (summary.lineFeedBreaks > 0)
        note(Counted(summary.lineFeedBreaks, "LF line break", "LF line breaks"));
    if (summary.loneCarriageReturns > 0)
        note(Counted(summary.loneCarriageReturns, "lone CR", "lone CRs"));
    if (summary.endMarkBreaks > 0)
        note(Counted(summary.endMarkBreaks, "end mark read as a line break", "end marks read as line breaks"));
    if (summary.lastLineUnended)
        note("no line break at the end");
    if (summary.endMarkOffset)
        note("end mark at byte " + std::to_string(*summary.endMarkOffset));
    return notes;
}

}  // namespace

NativeString DescribeSummary(const ReportSummary& summary)
{
    const char* layout = summary.layout == RecordLayout::EndPadded ? "blanks at the end" : "blanks before column 195";
    return FromUtf8(Counted(summary.headerLines, "header line", "header lines") + ", " +
                    Counted(summary.records, "record", "records") + RecordLengths(summary) + ", " + layout + ", " +
                    Verdict(summary) + Notes(summary));
}
