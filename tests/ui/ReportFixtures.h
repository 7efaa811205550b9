#ifndef JAROKONV_TESTS_REPORT_FIXTURES_H
#define JAROKONV_TESTS_REPORT_FIXTURES_H

// Small report files made on the spot, with the bytes their conversion must give, worked out here
// independently of the program.

#include <string>

struct ReportFixture {
    std::string original;   // the report file's bytes: eight header lines and the records, CR LF
    std::string converted;  // what the converted file must hold
};

// `recordCount` records of 254 characters after eight header lines. endPadded: the layout of "*.AMB"
// names (eight blanks at the end); otherwise the eight blanks go before column 195. `accented`: the
// records carry the Hungarian letters of code page 1250 (bytes above 0x7F).
ReportFixture MakeReport(int recordCount, bool endPadded, bool accented = false);

#endif
