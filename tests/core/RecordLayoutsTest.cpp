// Every row of the layout table, each held to the same tests at its own columns: its rewrite against the
// oracle, whole and in pieces, narrow and wide; the names that select it; and the test of whether a record
// looks converted, on its records and on those of every layout whose run stands elsewhere. A new row is
// tested here without a line of its own.
#include "rules/RecordLook.h"
#include "rules/RecordLayouts.h"
#include "rules/RecordRules.h"

#include "ExpectedRecord.h"
#include "RecordLayoutAssertions.h"
#include "RecordLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Lengths at every boundary of `layout` (one short of it, on it, one past it) and a few long ones.
std::vector<std::size_t> LengthsAroundTheBoundaries(const RecordLayout& layout)
{
    std::vector<std::size_t> lengths = {0, 254, 1000};
    std::vector<unsigned long long> boundaries = {RecordRanges::Range1End, RecordRanges::Range2End,
                                                  RecordRanges::Range3End};
    if (layout.runBeforeColumn != RunAtLineEnd)
        boundaries.push_back(layout.ColumnsBeforeRun());
    for (const unsigned long long boundary : boundaries)
        for (const unsigned long long length : {boundary - 1, boundary, boundary + 1})
            lengths.push_back(static_cast<std::size_t>(length));
    return lengths;
}

// A length past every run that stands before a column: each layout's converted record of this length
// holds its run where no other layout's run stands.
std::size_t PastEveryRun() { return static_cast<std::size_t>(MostColumnsBeforeARun()) + 30; }

bool LooksConverted(const std::string& record, const RecordLayout& layout, std::size_t pieceSize)
{
    RecordLook<char> look(layout);
    look.BeginLine();
    for (std::size_t at = 0; at < record.size(); at += pieceSize)
        look.Feed(record.data() + at, std::min(pieceSize, record.size() - at));
    return look.LooksConverted();
}

class EveryLayout : public testing::TestWithParam<RecordLayout> {};

TEST_P(EveryLayout, RewritesAsTheOracleSaysWholeAndInPieces)
{
    const RecordLayout& layout = GetParam();
    for (const std::size_t length : LengthsAroundTheBoundaries(layout)) {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::string line = NumberedLine(length);
        const std::string expected = ExpectedRecord(line, layout);
        EXPECT_EQ(RewrittenLine(line, layout), expected);
        EXPECT_EQ(expected.size(), length + RecordRanges::AddedLength);
        for (const std::size_t pieceSize : {1u, 7u, 64u})
            EXPECT_EQ(RewrittenInPieces(line, layout, pieceSize), expected) << "pieces of " << pieceSize;
        const std::wstring wide(line.begin(), line.end());
        EXPECT_EQ(RewrittenLine(wide, layout), std::wstring(expected.begin(), expected.end()));
    }
}

TEST_P(EveryLayout, InsertedBlanksAreWhereTheRewritePutsThem)
{
    const RecordLayout& layout = GetParam();
    for (const std::size_t length : LengthsAroundTheBoundaries(layout)) {
        const std::string out = RewrittenLine(NumberedLine(length), layout);
        const InsertedBlanks places = InsertedBlanksFor(length, layout);
        std::string expected(out.size(), '-');
        for (const unsigned long long position : places.singleBlanks)
            expected.at(position) = ' ';
        for (unsigned long long position = places.runStart; position < places.runStart + 8; ++position)
            expected.at(position) = ' ';
        std::string blanks = out;
        std::replace_if(
            blanks.begin(), blanks.end(), [](char c) { return c != ' '; }, '-');
        EXPECT_EQ(blanks, expected) << "length " << length;
    }
}

TEST_P(EveryLayout, NamesEndingInItsSuffixInAnyLetterCaseSelectIt)
{
    const RecordLayout& layout = GetParam();
    const std::string suffix = layout.nameSuffix;
    std::string lower = suffix;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    std::string mixed = suffix;
    for (std::size_t i = 0; i < mixed.size(); i += 2)
        mixed[i] = lower[i];
    for (const std::string& name : {suffix, "D:\\jel\\A123_OLD" + suffix, "/jel/r" + lower, "x" + mixed}) {
        EXPECT_EQ(RecordLayoutFor(name), layout) << name;
        EXPECT_EQ(RecordLayoutFor(std::wstring(name.begin(), name.end())), layout) << name;
    }
    EXPECT_EQ(RecordLayoutFor(std::string(u8"/jel/árvíz_OLD") + mixed), layout);
    EXPECT_EQ(RecordLayoutFor(L"D:\\jel\\\u00e1rv\u00edz_OLD" + std::wstring(mixed.begin(), mixed.end())), layout);
}

TEST_P(EveryLayout, ItsRecordsLookConvertedAndNotWithABlankLost)
{
    const RecordLayout& layout = GetParam();
    std::vector<std::size_t> lengths = LengthsAroundTheBoundaries(layout);
    lengths.push_back(PastEveryRun());
    for (const std::size_t length : lengths) {
        const std::string converted = ExpectedRecord(NumberedLine(length), layout);
        const InsertedBlanks places = InsertedBlanksFor(length, layout);
        std::vector<unsigned long long> blanks(std::begin(places.singleBlanks), std::end(places.singleBlanks));
        for (unsigned long long i = 0; i < RecordRanges::RunOfBlanks; ++i)
            blanks.push_back(places.runStart + i);
        for (const std::size_t pieceSize : {1u, 7u, 100000u}) {
            SCOPED_TRACE("length " + std::to_string(length) + ", pieces of " + std::to_string(pieceSize));
            EXPECT_TRUE(LooksConverted(converted, layout, pieceSize));
            for (const unsigned long long position : blanks) {
                std::string damaged = converted;
                damaged[position] = 'x';
                EXPECT_FALSE(LooksConverted(damaged, layout, pieceSize)) << "no blank at " << position;
            }
        }
    }
}

TEST_P(EveryLayout, ItsLongRecordsLookConvertedInNoLayoutWithItsRunElsewhere)
{
    const RecordLayout& layout = GetParam();
    const std::string converted = ExpectedRecord(NumberedLine(PastEveryRun()), layout);
    for (const RecordLayout& other : RecordLayouts) {
        if (other.runBeforeColumn != layout.runBeforeColumn) {
            EXPECT_FALSE(LooksConverted(converted, other, 64)) << "as " << other.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EveryLayout, testing::ValuesIn(RecordLayouts),
                         [](const testing::TestParamInfo<RecordLayout>& info) { return std::string(info.param.name); });

}  // namespace
