#include "ReportFixtures.h"


namespace {

constexpr std::size_t RecordLength = 254;

// Hungarian accented letters in code page 1250: á é í ó ö ő ú ü ű and Á É Ő Ű.
const std::string AccentedLetters = "\xE1\xE9\xED\xF3\xF6\xF5\xFA\xFC\xFB\xC1\xC9\xD5\xDB";

std::string Record(int number, bool accented)
{
    const std::string digits = std::to_string(100000000 + number).substr(1);  // 8 digits
    std::string record = "R" + digits + "B" + digits.substr(4) + "C" + digits;
    const std::string filler = accented ? "Kov\xE1" "cs B\xE9" "la Gy\xF5r \xD6" "d\xF6n " + AccentedLetters + " "
                                        : "KOVACS BELA GYOR ODON ";
    while (record.size() < RecordLength) {
        record += filler;
    }
    record.resize(RecordLength);
    record[RecordLength - 1] = 'Z';
    return record;
}

// The record rewritten: blanks after columns 9, 14 and 23, and eight blanks at the end or before 195.
std::string Rewritten(const std::string& record, bool endPadded)
{
    const std::string eight(8, ' ');
    std::string out = record.substr(0, 9) + " " + record.substr(9, 5) + " " + record.substr(14, 9) + " ";
    if (endPadded) {
        return out + record.substr(23) + eight;
    }
    return out + record.substr(23, 171) + eight + record.substr(194);
}

}  // namespace

ReportFixture MakeReport(int recordCount, bool endPadded, bool accented)
{
    ReportFixture report;
    for (int line = 1; line <= 8; ++line) {
        const std::string header = "FEJLEC " + std::to_string(line) + (accented ? " J\xE1r\xF3 jelent\xE9s" : "") + "\r\n";
        report.original += header;
        report.converted += header;
    }
    for (int number = 1; number <= recordCount; ++number) {
        const std::string record = Record(number, accented);
        report.original += record + "\r\n";
        report.converted += Rewritten(record, endPadded) + "\r\n";
    }
    return report;
}
