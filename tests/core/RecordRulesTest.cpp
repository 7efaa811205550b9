// The rules on plain strings: backup names, layouts by name, and the rewrite of one data line.
#include "rules/RecordRewriter.h"
#include "rules/RecordRules.h"

#include "ExpectedRecord.h"
#include "RecordLayoutAssertions.h"
#include "RecordLines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Each byte becomes one wide unit of the same value, so only ASCII text comes out as the same
// characters in the wide form.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// "_OLD" goes in before the last four characters, with no search for a dot: "ABC123.AMB" splits
// into "ABC123" and ".AMB". A path of four characters or fewer gets "_OLD" in front.
TEST(BackupFileName, InsertsOldBeforeTheLastFourCharacters)
{
    const struct {
        const char* report;
        const char* backup;
    } cases[] = {
        {"D:\\jel\\ABC123.AMB", "D:\\jel\\ABC123_OLD.AMB"},
        {"D:\\jel\\x.AM1", "D:\\jel\\x_OLD.AM1"},
        {"D:\\jel\\rep.tx", "D:\\jel\\re_OLDp.tx"},    // no search for a dot
        {"D:\\a\\b_OLD.AMB", "D:\\a\\b_OLD_OLD.AMB"},  // a backup is no special case
        {"C:\\noextension", "C:\\noexten_OLDsion"},
        {"abcd", "_OLDabcd"},  // exactly four: the first part is empty
        {"abc", "_OLDabc"},    // fewer than four: the whole path follows
        {"a", "_OLDa"},
        {"", "_OLD"},
    };
    // Every case is held to both forms, so the narrow and wide rules must agree on plain ASCII
    // paths.
    for (const auto& c : cases) {
        EXPECT_EQ(BackupFileName(std::string(c.report)), c.backup) << c.report;
        EXPECT_EQ(BackupFileName(Widen(c.report)), Widen(c.backup)) << c.report;
    }
}

// When the last four characters hold a separator, "_OLD" goes just after the last separator
// instead. For "w\\ab" the last four are "w\\ab", so the result is "w\\_OLDab". In the wide form a
// backslash, a slash and a drive's colon all separate.
TEST(BackupFileName, ShortNamesGetOldBeforeTheFileNameNeverBeforeAFolder)
{
    const struct {
        const wchar_t* report;
        const wchar_t* backup;
    } windowsCases[] = {
        {L"w\\ab", L"w\\_OLDab"},
        {L"D:\\jel\\a", L"D:\\jel\\_OLDa"},
        {L"D:\\jel\\abc", L"D:\\jel\\_OLDabc"},
        {L"D:\\jel\\abcd", L"D:\\jel\\_OLDabcd"},  // four: no separator among them, as before
        {L"D:/jel/ab", L"D:/jel/_OLDab"},
        {L"C:ab", L"C:_OLDab"},  // the name on drive C's current folder
        {L"\\ab", L"\\_OLDab"},
    };
    for (const auto& c : windowsCases)
        EXPECT_EQ(BackupFileName(std::wstring(c.report)), c.backup);

    // The narrow form separates at "/" alone, so "w\\ab" has four characters and no separator, and
    // "_OLD" goes in front of all of it.
    const struct {
        const char* report;
        const char* backup;
    } posixCases[] = {
        {"w/ab", "w/_OLDab"}, {"/jel/a", "/jel/_OLDa"}, {"/jel/abc", "/jel/_OLDabc"}, {u8"/jel/ő", u8"/jel/_OLDő"},
        {"/ab", "/_OLDab"},   {"w\\ab", "_OLDw\\ab"},  // a backslash is part of a POSIX name
    };
    for (const auto& c : posixCases)
        EXPECT_EQ(BackupFileName(std::string(c.report)), c.backup) << c.report;
}

// The narrow form counts UTF-8 characters, not bytes: ".ÁMŐ" is four characters in more than four
// bytes, so "_OLD" lands before the dot.
TEST(BackupFileName, CountsUtf8CharactersInTheNarrowForm)
{
    const struct {
        const char* report;
        const char* backup;
    } cases[] = {
        {u8"/jel/rep.ÁMŐ", u8"/jel/rep_OLD.ÁMŐ"},
        {u8"/jel/árvíz.AMB", u8"/jel/árvíz_OLD.AMB"},
        {u8"xéáőú", u8"x_OLDéáőú"},
        {u8"éáőú", u8"_OLDéáőú"},
        {u8"éáő", u8"_OLDéáő"},  // three characters in six bytes: still fewer than four
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackupFileName(std::string(c.report)), c.backup) << c.report;
}

// A backup name has "_OLD", in any letter case, just before its last four characters, or at the
// front of a file name of at most four characters. ReportFileNameOf takes it out again, and gives
// an empty name for anything else.
TEST(IsBackupFileName, TellsTheNamesBackupFileNameMakesAndTheirReports)
{
    const struct {
        const char* path;
        const char* report;  // its report; "" when it is no backup name
    } cases[] = {
        {"A_OLD.AMB", "A.AMB"},
        {"D:/jel/ABC123_OLD.AM1", "D:/jel/ABC123.AM1"},
        {"a_old.amb", "a.amb"},  // case-blind file systems give names in any case
        {"A_OLD_OLD.AMB", "A_OLD.AMB"},
        {"re_OLDp.tx", "rep.tx"},  // no search for a dot, as BackupFileName
        {"_OLDab", "ab"},          // the backup of a short name
        {"_OLDabcd", "abcd"},
        {"w/_OLDab", "w/ab"},
        {"A.AMB", ""},
        {"OLD.AMB", ""},
        {"A_OLDX.AMB", ""},  // "_OLD" one place too early
        {"A_OL.AMB", ""},
        {"_OLDabcde", ""},  // a long name never gets "_OLD" in front
        {"_OLD/ab", ""},    // "_OLD" is a folder here
        {"", ""},
    };
    for (const auto& c : cases) {
        // The empty report string marks the cases that must be refused.
        const bool isBackup = *c.report != '\0';
        EXPECT_EQ(IsBackupFileName(std::string(c.path)), isBackup) << c.path;
        EXPECT_EQ(IsBackupFileName(Widen(c.path)), isBackup) << c.path;
        EXPECT_EQ(ReportFileNameOf(std::string(c.path)), c.report) << c.path;
        EXPECT_EQ(ReportFileNameOf(Widen(c.path)), Widen(c.report)) << c.path;
    }
    EXPECT_TRUE(IsBackupFileName(std::string(u8"/jel/árvíz_OLD.ÁMŐ")));
    EXPECT_TRUE(IsBackupFileName(std::string(u8"/jel/_OLDéáő")));
    // One character past ".ÁMŐ" moves the last four, so "_OLD" no longer stands right before them.
    EXPECT_FALSE(IsBackupFileName(std::string(u8"/jel/árvíz_OLD.ÁMŐx")));
    EXPECT_TRUE(IsBackupFileName(std::wstring(L"C:_OLDab")));
    EXPECT_TRUE(IsBackupFileName(std::wstring(L"D:\\jel\\x_OLD.\u00c1M\u0150")));
    // The narrow form does not see the backslash as a separator, so the file name is five
    // characters long and "_OLD" cannot be its short-name prefix.
    EXPECT_FALSE(IsBackupFileName(std::string("w\\_OLDab")));  // a backslash is part of a POSIX name
}

// In the wide form each of these letters is one unit, so ".ÁMŐ" counts as four characters.
TEST(BackupFileName, CountsCharactersInTheWideForm)
{
    EXPECT_EQ(BackupFileName(std::wstring(L"D:\\jel\\rep.\u00c1M\u0150")), L"D:\\jel\\rep_OLD.\u00c1M\u0150");
    EXPECT_EQ(BackupFileName(std::wstring(L"\u00e9\u00e1\u0151")), L"_OLD\u00e9\u00e1\u0151");
}

// A character outside the 16-bit range is one character: a surrogate pair in UTF-16 (spelt out as units,
// so that the case holds where wchar_t is 32 bits as well), four bytes in UTF-8. It is never split.
TEST(BackupFileName, NeverSplitsACharacterOutsideTheSixteenBitRange)
{
    // Two units make one character, so the last four characters of a wide path can span five
    // units.
    const std::wstring pair{wchar_t(0xD83D), wchar_t(0xDE00)};  // U+1F600
    const struct {
        std::wstring report;
        std::wstring backup;
    } wideCases[] = {
        {L"x" + pair + L"AMB", L"x_OLD" + pair + L"AMB"},
        {L"D:\\jel\\" + pair + L"AMB", L"D:\\jel\\_OLD" + pair + L"AMB"},  // exactly four characters
        {L"ab" + pair + pair + pair + pair, L"ab_OLD" + pair + pair + pair + pair},
        {L"abcd" + pair.substr(0, 1), L"a_OLDbcd" + pair.substr(0, 1)},  // a lone surrogate counts once
    };
    for (const auto& c : wideCases)
        EXPECT_EQ(BackupFileName(c.report), c.backup);

    EXPECT_EQ(BackupFileName(std::string(u8"x\U0001F600AMB")), u8"x_OLD\U0001F600AMB");
    EXPECT_EQ(BackupFileName(std::string(u8"/jel/\U0001F600AMB")), u8"/jel/_OLD\U0001F600AMB");

    // The pair counts as one character here too. ".AM" followed by the pair makes four characters
    // that are not ".AMB", so Column195 is chosen.
    EXPECT_EQ(RecordLayoutFor(L"x_OLD" + pair + L".AMB"), RecordLayout::EndPadded);
    EXPECT_EQ(RecordLayoutFor(L"x_OLD.AM" + pair), RecordLayout::Column195);
    EXPECT_EQ(RecordLayoutFor(std::string(u8"x_OLD.AM\U0001F600")), RecordLayout::Column195);
    EXPECT_TRUE(IsBackupFileName(L"x_OLD" + pair + L"AMB"));
    EXPECT_TRUE(IsBackupFileName(std::string(u8"x_OLD\U0001F600AMB")));
}

// Only a name whose last four characters upper-case to ".AMB" gets EndPadded. Every other name
// gets Column195, including one with a trailing blank, "AMB" without its dot, and the empty name.
TEST(RecordLayoutFor, ChoosesByTheLastFourCharactersInAsciiUpperCase)
{
    const struct {
        const char* name;
        RecordLayout layout;
    } cases[] = {
        {"D:\\jel\\A123_OLD.AMB", RecordLayout::EndPadded},
        {"D:\\jel\\A123_OLD.amb", RecordLayout::EndPadded},
        {"D:\\jel\\A123_OLD.Amb", RecordLayout::EndPadded},
        {"D:\\jel\\A123_OLD.aMb", RecordLayout::EndPadded},
        {".AMB", RecordLayout::EndPadded},
        {"D:\\jel\\A123_OLD.AM1", RecordLayout::Column195},
        {"D:\\jel\\A123_OLD.AM2", RecordLayout::Column195},
        {"D:\\jel\\A123_OLD.AMX", RecordLayout::Column195},
        {"D:\\jel\\A123_OLD.TXT", RecordLayout::Column195},
        {"D:\\jel\\notanAMB", RecordLayout::Column195},  // no extension at all
        {"D:\\jel\\A123_OLD.AMB ", RecordLayout::Column195},
        {"D:\\jel\\A123.AMBX", RecordLayout::Column195},
        {"AMB", RecordLayout::Column195},
        {"", RecordLayout::Column195},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordLayoutFor(std::string(c.name)), c.layout) << c.name;
        EXPECT_EQ(RecordLayoutFor(Widen(c.name)), c.layout) << c.name;
    }
}

// Only the ASCII letters a to z are raised to upper case, so neither á nor a full-width A can pass
// for "A".
TEST(RecordLayoutFor, ChangesNoLetterBeyondAToZ)
{
    // A locale-aware upper-casing could turn these into ".AMB"; the rule does not.
    EXPECT_EQ(RecordLayoutFor(std::wstring(L"x.\u00e1mb")), RecordLayout::Column195);
    // U+FF21 only looks like "A": it stays a character of its own and never matches.
    EXPECT_EQ(RecordLayoutFor(std::wstring(L"x.\uff21MB")), RecordLayout::Column195);  // full-width A
    EXPECT_EQ(RecordLayoutFor(std::string(u8"x.ámb")), RecordLayout::Column195);
}

// The rest is taken after the last dot of the file name, and only when ".AM" in any letter case
// follows that dot. A separator after the dot, as in "dir.AMB\\x", leaves the file name with no
// extension at all. "D:.AMB" gives "B" because the drive's colon separates.
TEST(AfterReportExtensionStart, WhatFollowsDotAmAfterTheNamesLastDot)
{
    const struct {
        const wchar_t* path;
        const wchar_t* after;  // nullptr: no report extension
    } cases[] = {
        {L"A123.AMB", L"B"},       {L"a.amb", L"b"},         {L"x.Am12", L"12"},        {L"C:\\jel\\R.AM1", L"1"},
        {L"C:R.aM", L""},          {L"level.txt", nullptr},  {L"A.AMB.txt", nullptr},   {L"dir.AMB\\x", nullptr},
        {L"dir.AMB/x", nullptr},   {L"D:.AMB", L"B"},        {L"A.A", nullptr},         {L"AMB", nullptr},
        {L"x.\uff21MB", nullptr},  // a full-width A is no A
    };
    for (const auto& c : cases) {
        const std::optional<std::wstring> after = AfterReportExtensionStart(std::wstring(c.path));
        ASSERT_EQ(after.has_value(), c.after != nullptr) << testing::PrintToString(std::wstring(c.path));
        if (after) {
            EXPECT_EQ(*after, c.after);
        }
    }
    // The narrow form separates at "/" alone, and leaves a character's bytes whole.
    EXPECT_EQ(AfterReportExtensionStart(std::string("a\\b.AMB")), std::optional<std::string>("B"));
    EXPECT_EQ(AfterReportExtensionStart(std::string("dir.AMB/x")), std::nullopt);
    // The bytes of "ő" come back whole.
    EXPECT_EQ(AfterReportExtensionStart(std::string(u8"x.amő")), std::optional<std::string>(u8"ő"));
}

// This line has 27 characters: 9 A, 5 B, 9 C and 4 D. A blank is added after input columns 9, 14
// and 23, and 8 blanks follow at the end, so every layout adds 11 characters. A line shorter than
// those columns gets all 11 blanks after its last character.
TEST(RecordRewriter, ExamplesOfTheRecordLayout)
{
    const std::string abcd = std::string(9, 'A') + std::string(5, 'B') + std::string(9, 'C') + "DDDD";
    const std::string converted =
        std::string(9, 'A') + " " + std::string(5, 'B') + " " + std::string(9, 'C') + " DDDD" + std::string(8, ' ');
    for (const RecordLayout& layout : RecordLayouts) {
        EXPECT_EQ(RewrittenLine(abcd, layout), converted);
        EXPECT_EQ(RewrittenLine(std::string(), layout), std::string(11, ' '));
        EXPECT_EQ(RewrittenLine(std::string("12345"), layout), "12345" + std::string(11, ' '));
    }
}

// These lengths sit at one short of, on, and one past the columns 9, 14, 23 and 195. Each result
// is checked against the oracle and must always be 11 characters longer than the line.
TEST(RecordRewriter, ColumnBoundariesInBothLayouts)
{
    const std::vector<std::size_t> lengths = {0,  1,  5,   8,   9,   10,  13,  14,  15,  22,  23,
                                              24, 25, 100, 193, 194, 195, 196, 254, 300, 1000};
    for (const RecordLayout& layout : RecordLayouts) {
        for (std::size_t length : lengths) {
            const std::string line = NumberedLine(length);
            const std::string out = RewrittenLine(line, layout);
            EXPECT_EQ(out, ExpectedRecord(line, layout)) << "length " << length;
            EXPECT_EQ(out.size(), length + 11) << "length " << length;
        }
    }
}

// The three single blanks shift later columns: input column 195 moves to output 198 once the three
// blanks are in. Column195 puts the run of 8 there, so input column 195 follows at output 206.
// EndPadded puts the run after all 303 shifted characters.
TEST(RecordRewriter, WhereTheBlanksStand)
{
    const std::string line = NumberedLine(300);
    for (const RecordLayout& layout : RecordLayouts) {
        const std::string out = RewrittenLine(line, layout);
        // Output columns 10, 16 and 26 (1-based) are the single blanks; input 10, 15 and 24 move behind them.
        EXPECT_EQ(out[9], ' ');
        EXPECT_EQ(out[15], ' ');
        EXPECT_EQ(out[25], ' ');
        EXPECT_EQ(out[10], line[9]);
        EXPECT_EQ(out[16], line[14]);
        EXPECT_EQ(out[26], line[23]);
    }
    const std::string column195 = RewrittenLine(line, RecordLayout::Column195);
    ASSERT_EQ(column195.size(), 311u);
    EXPECT_EQ(column195.substr(197, 8), std::string(8, ' '));  // output columns 198 to 205
    EXPECT_EQ(column195[205], line[194]);                      // input column 195 at output column 206
    const std::string endPadded = RewrittenLine(line, RecordLayout::EndPadded);
    EXPECT_EQ(endPadded.substr(303), std::string(8, ' '));
}

// A line of 194 characters has nothing at input column 195, so both layouts end with the run. At
// 195 characters, Column195 puts the run before the last character and EndPadded puts it after.
TEST(RecordRewriter, LayoutsAgreeUpTo194CharactersAndPartAt195)
{
    const std::string line194 = NumberedLine(194);
    EXPECT_EQ(RewrittenLine(line194, RecordLayout::Column195), RewrittenLine(line194, RecordLayout::EndPadded));
    const std::string line195 = NumberedLine(195);
    const std::string column195 = RewrittenLine(line195, RecordLayout::Column195);
    const std::string endPadded = RewrittenLine(line195, RecordLayout::EndPadded);
    EXPECT_EQ(column195.back(), line195.back());
    EXPECT_EQ(column195.substr(197, 8), std::string(8, ' '));
    EXPECT_EQ(endPadded.substr(endPadded.size() - 9), line195.back() + std::string(8, ' '));
}

// Each non-blank character is masked to '-', so the check only holds if NumberedLine puts no blank
// of its own in the line.
TEST(InsertedBlanksFor, NamesExactlyTheBlanksTheRewriteInserts)
{
    for (const RecordLayout& layout : RecordLayouts) {
        for (std::size_t length = 0; length <= 320; ++length) {
            const std::string out = RewrittenLine(NumberedLine(length), layout);
            const InsertedBlanks places = InsertedBlanksFor(length, layout);
            std::string expected = std::string(out.size(), '-');
            for (unsigned long long position : places.singleBlanks)
                expected.at(position) = ' ';
            for (unsigned long long position = places.runStart; position < places.runStart + 8; ++position)
                expected.at(position) = ' ';
            std::string blanks = out;
            for (char& c : blanks)
                c = c == ' ' ? ' ' : '-';
            ASSERT_EQ(blanks, expected) << "length " << length << ", " << layout.name;
        }
    }
}

// 14 wide units pass the blanks after units 9 and 14. The line ends before unit 23, so the third
// blank and the run follow at the end, with each letter counted as a single unit.
TEST(RecordRewriter, WideLinesCountUtf16Units)
{
    std::wstring line(9, L'\u00c1');
    line += L"\u0150\u0150\u0150\u0150\u0150";
    EXPECT_EQ(RewrittenLine(line, RecordLayout::EndPadded),
              std::wstring(9, L'\u00c1') + L" " + std::wstring(5, L'\u0150') + L" " + L" " + std::wstring(8, L' '));
}

// One rewriter serves every split, so BeginLine must clear whatever the last line left behind.
// Split 0 and split equal to the length feed an empty piece, which must change nothing. EndLine
// writes the blanks still owed.
TEST(RecordRewriter, EveryTwoWaySplitGivesTheWholeLine)
{
    for (const RecordLayout& layout : RecordLayouts) {
        for (std::size_t length : {0u, 9u, 23u, 194u, 195u, 260u}) {
            const std::string line = NumberedLine(length);
            const std::string whole = RewrittenLine(line, layout);
            RecordRewriter<char> rewriter(layout);
            for (std::size_t split = 0; split <= length; ++split) {
                std::string out;
                auto append = [&out](const char* data, std::size_t count) { out.append(data, count); };
                rewriter.BeginLine();
                rewriter.Feed(line.data(), split, append);
                rewriter.Feed(line.data() + split, length - split, append);
                rewriter.EndLine(append);
                ASSERT_EQ(out, whole) << "length " << length << ", split at " << split;
            }
        }
    }
}

// Each piece size from 1 to the whole line is tried; the last piece is cut short by std::min when
// the size does not divide 400.
TEST(RecordRewriter, PiecesOfEverySizeGiveTheWholeLine)
{
    const std::string line = NumberedLine(400);
    for (const RecordLayout& layout : RecordLayouts) {
        const std::string whole = RewrittenLine(line, layout);
        RecordRewriter<char> rewriter(layout);
        for (std::size_t piece = 1; piece <= line.size(); ++piece) {
            std::string out;
            auto append = [&out](const char* data, std::size_t count) { out.append(data, count); };
            rewriter.BeginLine();
            for (std::size_t at = 0; at < line.size(); at += piece)
                rewriter.Feed(line.data() + at, std::min(piece, line.size() - at), append);
            rewriter.EndLine(append);
            ASSERT_EQ(out, whole) << "pieces of " << piece;
        }
    }
}

}  // namespace
