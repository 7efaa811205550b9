#include "SummaryText.h"

#include "Messages.h"

#include <string>
#include <vector>

namespace {

// BlankByChance: every record is blank where a conversion puts blanks, yet none shows they were inserted.
enum class Verdict { LooksConverted, NotConverted, PartlyConverted, CannotTell, BlankByChance };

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

NativeString Number(unsigned long long number) { return FromUtf8(std::to_string(number)); }

NativeString RecordsAndLengths(const ReportSummary& summary)
{
    NativeString text = CountedText(MessageId::Records, summary.records);
    if (summary.records == 0)
        return text;
    if (summary.shortestRecord == summary.longestRecord)
        return text + NATIVE_TEXT(" ") + CountedText(MessageId::RecordLength, summary.longestRecord);
    return text + NATIVE_TEXT(" ") +
           CountedText(MessageId::RecordLengths, summary.longestRecord, {{"shortest", Number(summary.shortestRecord)}});
}

NativeString VerdictText(const ReportSummary& summary)
{
    switch (VerdictOf(summary)) {
    case Verdict::CannotTell:
        return Text(MessageId::CannotTell);
    case Verdict::BlankByChance:
        return Text(MessageId::CannotTellBlankByChance);
    case Verdict::LooksConverted:
        return Text(MessageId::LooksConverted);
    case Verdict::NotConverted:
        return Text(MessageId::NotConverted);
    case Verdict::PartlyConverted:
        break;
    }
    return CountedText(MessageId::PartlyConverted, summary.records, {{"converted", Number(summary.convertedRecords)}});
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
        notes.push_back(Text(MessageId::EndMarkAt, {{"byte", Number(*summary.endMarkOffset + 1)}}));
    return notes;
}

const char* VerdictKey(Verdict verdict)
{
    switch (verdict) {
    case Verdict::LooksConverted:
        return "looks-converted";
    case Verdict::NotConverted:
        return "not-converted";
    case Verdict::PartlyConverted:
        return "partly-converted";
    case Verdict::CannotTell:
    case Verdict::BlankByChance:
        break;
    }
    return "cannot-tell";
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
        .AddText("verdict", FromUtf8(VerdictKey(VerdictOf(summary))))
        .AddNumber("converted_records", summary.convertedRecords)
        .AddNumber("lf_line_breaks", summary.lineFeedBreaks)
        .AddNumber("lone_crs", summary.loneCarriageReturns)
        .AddNumber("end_marks_read_as_line_breaks", summary.endMarkBreaks)
        .AddFlag("last_line_unended", summary.lastLineUnended);
    if (summary.endMarkOffset)
        fields.AddNumber("end_mark_at", *summary.endMarkOffset);
    return fields;
}
