#include "SummaryText.h"

#include "Messages.h"
#include "RowTable.h"

#include <string>
#include <vector>

namespace {

// BlankByChance: every record is blank where a conversion puts blanks, yet none shows they were inserted.
enum class Verdict { LooksConverted, NotConverted, PartlyConverted, CannotTell, BlankByChance };

// Each verdict once: its words and its --json name (a file that cannot tell is "cannot-tell" either way).
struct VerdictRow {
    Verdict verdict;
    MessageId text;
    const char* key;
};
const VerdictRow VerdictRows[] = {
    {Verdict::LooksConverted, MessageId::LooksConverted, "looks-converted"},
    {Verdict::NotConverted, MessageId::NotConverted, "not-converted"},
    {Verdict::PartlyConverted, MessageId::PartlyConverted, "partly-converted"},
    {Verdict::CannotTell, MessageId::CannotTell, "cannot-tell"},
    {Verdict::BlankByChance, MessageId::CannotTellBlankByChance, "cannot-tell"},
};

const VerdictRow& RowOf(Verdict verdict) { return RowWith(VerdictRows, &VerdictRow::verdict, verdict); }

Verdict VerdictOf(const ReportSummary& summary)
{
    if (summary.records == 0)
        return Verdict::CannotTell;  // no record to hold the blanks either way
    if (LooksConverted(summary))
        return Verdict::LooksConverted;
    if (summary.convertedRecords == summary.records)
        return Verdict::BlankByChance;
    if (summary.convertedRecords == 0)
        return Verdict::NotConverted;
    return Verdict::PartlyConverted;
}

NativeString RecordsAndLengths(const ReportSummary& summary)
{
    NativeString text = CountedText(MessageId::Records, summary.records);
    if (summary.records == 0)
        return text;
    if (summary.shortestRecord == summary.longestRecord)
        return text + NATIVE_TEXT(" ") + CountedText(MessageId::RecordLength, summary.longestRecord);
    return text + NATIVE_TEXT(" ") +
           CountedText(MessageId::RecordLengths, summary.longestRecord, {{"shortest", NumberText(summary.shortestRecord)}});
}

// A partly converted report's words count its records; the others take no number.
NativeString VerdictText(const ReportSummary& summary)
{
    return CountedText(RowOf(VerdictOf(summary)).text, summary.records,
                       {{"converted", NumberText(summary.convertedRecords)}});
}

std::vector<NativeString> Notes(const ReportSummary& summary)
{
    std::vector<NativeString> notes;
    if (summary.lineFeedBreaks > 0)
        notes.push_back(CountedText(MessageId::LineFeedBreaks, summary.lineFeedBreaks));
    if (summary.loneCarriageReturns > 0)
        notes.push_back(CountedText(MessageId::LoneCarriageReturns, summary.loneCarriageReturns));
    if (summary.endMarkBreaks > 0)
        notes.push_back(CountedText(MessageId::EndMarkBreaks, summary.endMarkBreaks));
    if (summary.lastLineUnended)
        notes.push_back(Text(MessageId::NoLastLineBreak));
    if (summary.endMarkOffset)
        notes.push_back(Text(MessageId::EndMarkAt, {{"byte", NumberText(*summary.endMarkOffset + 1)}}));
    return notes;
}

}  // namespace

NativeString DescribeSummary(const ReportSummary& summary)
{
    std::vector<NativeString> parts = {
        CountedText(MessageId::HeaderLines, summary.headerLines),
        RecordsAndLengths(summary),
        TranslatedText(summary.layout.description),
        VerdictText(summary),
    };
    for (const NativeString& note : Notes(summary))
        parts.push_back(note);
    NativeString text;
    for (const NativeString& part : parts)
        text += (text.empty() ? NativeString() : NATIVE_TEXT(", ")) + part;
    return text;
}

JsonObject SummaryFields(const ReportSummary& summary)
{
    JsonObject fields;
    fields.AddNumber("header_lines", summary.headerLines)
        .AddNumber("records", summary.records)
        .AddNumber("shortest_record", summary.shortestRecord)
        .AddNumber("longest_record", summary.longestRecord)
        .AddText("layout", FromUtf8(summary.layout.jsonName))
        .AddText("verdict", FromUtf8(RowOf(VerdictOf(summary)).key))
        .AddNumber("converted_records", summary.convertedRecords)
        .AddNumber("lf_line_breaks", summary.lineFeedBreaks)
        .AddNumber("lone_crs", summary.loneCarriageReturns)
        .AddNumber("end_marks_read_as_line_breaks", summary.endMarkBreaks)
        .AddFlag("last_line_unended", summary.lastLineUnended);
    if (summary.endMarkOffset)
        fields.AddNumber("end_mark_at", *summary.endMarkOffset);
    return fields;
}
