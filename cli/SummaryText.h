#ifndef JAROKONV_SUMMARY_TEXT_H
#define JAROKONV_SUMMARY_TEXT_H

#include "JsonObject.h"
#include "base/NativeString.h"
#include "run/ReportSummary.h"

// What `amconv --info` says of a report, after its name, in the language in use: lines, record lengths,
// layout and verdict, e.g. "8 header lines, 280 records (254 characters), blanks at the end, not converted",
// then a note for each kind of line break other than CR LF and for an end mark, e.g. ", 12 LF line breaks,
// end mark at byte 71920".
NativeString DescribeSummary(const ReportSummary& summary);

// The same facts as --json's fields, under keys that never change with the language.
JsonObject SummaryFields(const ReportSummary& summary);

#endif
