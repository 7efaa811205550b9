#ifndef JAROKONV_RECORD_LAYOUTS_H
#define JAROKONV_RECORD_LAYOUTS_H

#include <cstddef>

// The columns of a record that every layout's single blanks follow.
struct RecordRanges {
    // The last column of each range that a single blank follows.
    static constexpr unsigned long long Range1End = 9;
    static constexpr unsigned long long Range2End = 14;
    static constexpr unsigned long long Range3End = 23;
    static constexpr std::size_t SingleBlanks = 3;  // one after each of ranges 1 to 3
    static constexpr std::size_t RunOfBlanks = 8;
    // How many characters the rewrite adds to every record: three single blanks and the run of eight.
    static constexpr std::size_t AddedLength = SingleBlanks + RunOfBlanks;
};

// A column that no record reaches: a layout whose run stands before it ends every record with the run.
constexpr unsigned long long RunAtLineEnd = ~0ull;

// A report's name ends in these characters and one more (".AMB", ".AM1", ...), in any letter case: the names
// amconv takes as reports. Each layout's suffix but the last row's "" is such an ending.
constexpr const char* ReportExtensionStart = ".AM";

// A record layout: where the rewrite puts the run of eight blanks, which names select it and how amconv
// --info and --json call it. Code and tests read a layout's fields; none compares layouts.
struct RecordLayout {
    const char* name;  // the layout's name in the code and in test messages (letters and digits)
    // A report name ending in these characters, with its a-z taken as A-Z, selects the layout (in capitals,
    // ASCII only). "" matches every name: the last row's, for the names no other row takes.
    const char* nameSuffix;
    // The run goes before this column, or at the end of a record that does not reach it.
    unsigned long long runBeforeColumn;
    // The words amconv --info uses for it, in English: its catalogue (cli/messages/hu.po) holds them as the
    // msgid of the entry that gives them in Hungarian.
    const char* description;
    const char* jsonName;  // its name for scripts: the value of "layout" in amconv --info --json

    // How many columns of a long record precede the run.
    constexpr unsigned long long ColumnsBeforeRun() const { return runBeforeColumn - 1; }

    static const RecordLayout EndPadded;
    static const RecordLayout Column195;
};

inline constexpr RecordLayout RecordLayout::EndPadded = {"EndPadded", ".AMB", RunAtLineEnd, "blanks at the end", "end"};
inline constexpr RecordLayout RecordLayout::Column195 = {"Column195", "", 195, "blanks before column 195",
                                                         "column-195"};

// Every layout, in the order a name is matched: the first row whose suffix the name ends in is its layout.
// A new layout is one row here, with its tests, its words in amconv's catalogue and in the guides;
// RecordRules.cpp holds every row to what the rewrite and the "looks converted" test can do, and refuses to
// compile otherwise.
inline constexpr RecordLayout RecordLayouts[] = {RecordLayout::EndPadded, RecordLayout::Column195};

// The most columns that any layout puts before a run inside a record: past them no layout has a blank
// anywhere but at the end of a record.
constexpr unsigned long long MostColumnsBeforeARun()
{
    unsigned long long most = RecordRanges::Range3End;
    for (const RecordLayout& layout : RecordLayouts)
        if (layout.runBeforeColumn != RunAtLineEnd && layout.ColumnsBeforeRun() > most)
            most = layout.ColumnsBeforeRun();
    return most;
}

#endif
