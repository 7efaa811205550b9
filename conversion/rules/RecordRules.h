#ifndef JAROKONV_RECORD_RULES_H
#define JAROKONV_RECORD_RULES_H

#include "rules/RecordLayouts.h"

#include <cstddef>
#include <optional>
#include <string>

// Lines 1 to 8 of a report are copied unchanged; every later line is a data record and is rewritten.
constexpr long long HeaderLineCount = 8;

// The report path with "_OLD" inserted before its last four characters (no search for a dot); when those
// hold a folder separator, before the file name instead (w\ab gives w\_OLDab, not _OLDw\ab).
// The wide form is for Windows paths ("\", "/" and a drive's ":" separate), the narrow one for POSIX ("/").
// Characters are Unicode characters in both forms, never split: a character outside the 16-bit range is two
// UTF-16 units in the wide form, and a character of the narrow form's UTF-8 is one to four bytes.
std::wstring BackupFileName(const std::wstring& reportPath);
std::string BackupFileName(const std::string& reportPath);

// True when `path` is a name that BackupFileName gives: "_OLD" just before its last four characters, or
// before a file name of fewer than four. "_OLD" may be in any letter case.
bool IsBackupFileName(const std::wstring& path);
bool IsBackupFileName(const std::string& path);

// The report path whose backup `path` is (R_OLD.AMB gives R.AMB, r_old.amb gives r.amb); empty when
// IsBackupFileName is false.
std::wstring ReportFileNameOf(const std::wstring& path);
std::string ReportFileNameOf(const std::string& path);

// The record layout that the name `path` selects (in place the backup's name, into a new file the input's):
// the first row of RecordLayouts whose suffix `path` ends in, with its a-z turned to A-Z and nothing else
// changed (so ".AMB", ".amb" and ".Amb" select EndPadded, and every other name Column195).
const RecordLayout& RecordLayoutFor(const std::wstring& path);
const RecordLayout& RecordLayoutFor(const std::string& path);

// What follows ReportExtensionStart (in any letter case) after the last dot of the file name in `path`:
// the name is a report's when that is one character, which the caller tells in its strings' encoding.
// Nothing when the name has no dot, or its last dot is not followed by ReportExtensionStart.
std::optional<std::wstring> AfterReportExtensionStart(const std::wstring& path);
std::optional<std::string> AfterReportExtensionStart(const std::string& path);

// Where the rewrite of a line of `length` characters puts its blanks, as 0-based positions in its output:
// the three single blanks, and the first of the run of eight.
struct InsertedBlanks {
    unsigned long long singleBlanks[3];
    unsigned long long runStart;
};
InsertedBlanks InsertedBlanksFor(unsigned long long length, const RecordLayout& layout);

#endif
