#ifndef JAROKONV_RECORD_RULES_H
#define JAROKONV_RECORD_RULES_H

#include <cstddef>
#include <string>

// Lines 1 to 8 of a report are copied unchanged; every later line is a data record and is rewritten.
constexpr long long HeaderLineCount = 8;

enum class RecordLayout {
    EndPadded,  // names ending in ".AMB": the eight blanks end every record
    Column195,  // every other name: the eight blanks go before column 195
};

// The report path with "_OLD" inserted before its last four characters (no search for a dot).
// Characters are UTF-16 code units in the wide form and UTF-8 characters in the narrow form.
std::wstring BackupFileName(const std::wstring& reportPath);
std::string BackupFileName(const std::string& reportPath);

// EndPadded when the last four characters, with a-z turned to A-Z and nothing else changed, are ".AMB".
RecordLayout RecordLayoutFor(const std::wstring& backupPath);
RecordLayout RecordLayoutFor(const std::string& backupPath);

// One data line rewritten: a blank after columns 9, 14 and 23, and eight blanks either at the end
// (EndPadded) or before column 195 (Column195). The result is always 11 characters longer.
// A column is one element of the string: a byte of a single-byte code page, or a UTF-16 code unit.
std::string RewriteRecordLine(const std::string& line, RecordLayout layout);
std::wstring RewriteRecordLine(const std::wstring& line, RecordLayout layout);

// The same rewrite on a line that arrives in pieces, so that a line of any length needs no more memory
// than its current piece. Output goes to `emit(const Char* data, std::size_t count)`, in order.
// Usage per line: BeginLine(); Feed(...) any number of times; EndLine(...).
template <typename Char>
class RecordRewriter {
public:
    explicit RecordRewriter(RecordLayout layout);

    void BeginLine();

    template <typename Emit>
    void Feed(const Char* data, std::size_t count, Emit&& emit);

    // Emits the separators that the line did not reach and the eight closing blanks where they belong.
    template <typename Emit>
    void EndLine(Emit&& emit);

private:
    RecordLayout layout_;
    unsigned long long column_ = 0;  // characters of the current line seen so far
};

#endif
