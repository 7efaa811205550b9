// The reading rules on small byte fixtures, read in blocks as small as one byte so that every special
// byte also meets a block boundary; each test runs over every byte scan.
#include "pipeline/LineReader.h"

#include "BreakByteScanTypes.h"
#include "MemoryFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// How ReadAll takes each line: always in pieces, or first by ReadWholeLine and in pieces only where that
// declines, as a run does.
enum class Way { Pieces, WholeLineFirst };
const Way ways[] = {Way::Pieces, Way::WholeLineFirst};

const char* NameOf(Way way) { return way == Way::Pieces ? "in pieces" : "whole lines first"; }

template <typename Scan>
Lines ReadAll(const std::string& bytes, std::size_t blockSize, std::size_t largestRead = SIZE_MAX,
              std::size_t* largestPiece = nullptr, Way way = Way::Pieces)
{
    MemorySource source(bytes, largestRead);
    std::vector<char> block(blockSize);
    BasicLineReader<MemorySource, Scan> reader(source, block.data(), block.size());
    Lines lines;
    while (!reader.AtEnd()) {
        const char* text = nullptr;
        std::size_t count = 0;
        if (way == Way::WholeLineFirst && reader.ReadWholeLine(text, count)) {
            lines.emplace_back(text, count);
            continue;
        }
        std::string line;
        reader.ReadLine([&](const char* data, std::size_t count) {
            line.append(data, count);
            if (largestPiece)
                *largestPiece = std::max(*largestPiece, count);
        });
        lines.push_back(line);
    }
    return lines;
}

struct ReadingCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

const ReadingCase readingCases[] = {
    {"empty input", "", {}},
    {"LF", "a\nbc\n", {"a", "bc"}},
    {"CR LF", "a\r\nbc\r\n", {"a", "bc"}},
    {"last line without break", "a\nbc", {"a", "bc"}},
    {"empty lines", "\n\r\n\n", {"", "", ""}},
    {"lone CR inside a line is dropped", "ab\rcd\r\n", {"abcd"}},
    {"two lone CRs", "a\r\rb\n", {"ab"}},
    {"CR CR LF is one break", "a\r\r\nb\r\n", {"a", "b"}},
    {"CR at the end of the file", "a\nb\r", {"a", "b"}},
    {"CR alone", "\r", {""}},
    {"LF after a break", "a\n\r", {"a", ""}},
    {"trailing 0x1A after the last break", "a\r\nb\r\n\x1A", {"a", "b"}},
    {"0x1A starting a line ends the input",
     "a\r\n\x1A"
     "after\r\nmore\r\n",
     {"a"}},
    {"0x1A at the very start",
     "\x1A"
     "abc\n",
     {}},
    {"0x1A inside a line breaks it",
     "ab\x1A"
     "cd\n",
     {"ab", "cd"}},
    {"0x1A ends the last line", "ab\x1A", {"ab"}},
    {"two 0x1A: the second starts a line",
     "ab\x1A\x1A"
     "cd\n",
     {"ab"}},
    {"CR before 0x1A",
     "ab\r\x1A"
     "cd\n",
     {"ab", "cd"}},
    {"CR before 0x1A before 0x1A",
     "ab\r\x1A\x1A"
     "cd\n",
     {"ab"}},
    {"CR CR before 0x1A",
     "ab\r\r\x1A"
     "cd",
     {"ab", "cd"}},
    {"NUL is text", std::string("a\0b\n\0\n", 6), {std::string("a\0b", 3), std::string("\0", 1)}},
    {"byte-order mark is text", "\xEF\xBB\xBFh1\r\n", {"\xEF\xBB\xBFh1"}},
    {"high bytes are text", "\xE1\xE9\xF5\xFB\x81\x90\r\n", {"\xE1\xE9\xF5\xFB\x81\x90"}},
};

template <typename Scan>
class LineReaderTest : public testing::Test {
};
TYPED_TEST_SUITE(LineReaderTest, BreakByteScanTypes, BreakByteScanNames);

// Every reading rule holds whichever way the lines are taken.
TYPED_TEST(LineReaderTest, ReadingRulesInEveryBlockSize)
{
    for (Way way : ways) {
        SCOPED_TRACE(NameOf(way));
        for (const ReadingCase& c : readingCases) {
            for (std::size_t blockSize : {1u, 2u, 3u, 4u, 5u, 7u, 64u * 1024u})
                EXPECT_EQ(ReadAll<TypeParam>(c.bytes, blockSize, SIZE_MAX, nullptr, way), c.lines)
                    << c.name << ", block size " << blockSize;
            // Short reads that fill only part of a block.
            EXPECT_EQ(ReadAll<TypeParam>(c.bytes, 8, 3, nullptr, way), c.lines)
                << c.name << ", reads of 3 into a block of 8";
        }
    }
}

TYPED_TEST(LineReaderTest, EveryBreakPositionAgainstEveryBlockBoundary)
{
    // Breaks of each kind at every offset: a block boundary falls between CR and LF, before a 0x1A, ...
    const std::string bytes =
        "abc\r\ndefg\r\r\nh\rij\nklm\r\x1A"
        "no\r\n\x1A"
        "rest";
    const Lines expected = {"abc", "defg", "hij", "klm", "no"};
    for (Way way : ways)
        for (std::size_t blockSize = 1; blockSize <= bytes.size() + 1; ++blockSize)
            ASSERT_EQ(ReadAll<TypeParam>(bytes, blockSize, SIZE_MAX, nullptr, way), expected)
                << "block size " << blockSize << ", " << NameOf(way);
}

TYPED_TEST(LineReaderTest, EveryLineLengthWithControlBytesThatAreText)
{
    // Tabs, NULs and other bytes below 0x1A look like line breaks to a quick first test of many bytes at
    // once; lines of every length up to 200, half of them plain letters, put them and the breaks at every
    // offset of such a stretch.
    const char* const breaks[] = {"\n", "\r\n", "\r\x1A", "\x1A"};
    std::string bytes;
    Lines expected;
    for (std::size_t length = 0; length <= 200; ++length) {
        std::string line;
        for (std::size_t i = 0; i < length; ++i)
            line += length % 8 < 4 ? 'x' : "x\tab\0\x19\xE9\x1B "[(i * 7 + length) % 10];
        bytes += line;
        if (length % 7 == 3)
            bytes.insert(bytes.size() - length / 2, 1, '\r');  // a lone CR, dropped
        bytes += length == 0 ? "\r\n" : breaks[length % 4];
        expected.push_back(line);
    }
    for (Way way : ways)
        for (std::size_t blockSize : {7u, 64u, 100u, 257u, 4096u, 64u * 1024u})
            EXPECT_EQ(ReadAll<TypeParam>(bytes, blockSize, SIZE_MAX, nullptr, way), expected)
                << "block size " << blockSize << ", " << NameOf(way);
}

TYPED_TEST(LineReaderTest, LongLineArrivesInPiecesNoLargerThanTheBlock)
{
    const std::string line(100000, 'x');
    std::size_t largestPiece = 0;
    const Lines lines = ReadAll<TypeParam>("h\r\n" + line + "\r\nt\r\n", 4096, SIZE_MAX, &largestPiece);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], line);
    EXPECT_LE(largestPiece, 4096u);
}

struct Ending {
    LineBreak lineBreak;
    std::size_t loneCarriageReturns;
    std::uint64_t offsetAfter;  // Offset() once the line is read
};

bool operator==(const Ending& a, const Ending& b)
{
    return a.lineBreak == b.lineBreak && a.loneCarriageReturns == b.loneCarriageReturns &&
           a.offsetAfter == b.offsetAfter;
}

std::ostream& operator<<(std::ostream& out, const Ending& e)
{
    return out << "{break " << static_cast<int>(e.lineBreak) << ", " << e.loneCarriageReturns << " lone CRs, offset "
               << e.offsetAfter << "}";
}

struct EndingCase {
    const char* name;
    std::string bytes;
    std::vector<Ending> endings;
    bool stoppedAtEndMark;
    std::uint64_t endOffset;
    std::optional<std::uint64_t> endMark;  // EndMarkOffset(): the 0x1A where the text ends
};

const LineBreak CrLf = LineBreak::CarriageReturnLineFeed;
const LineBreak Lf = LineBreak::LineFeed;
const LineBreak Mark = LineBreak::EndMark;
const LineBreak FileEnd = LineBreak::FileEnd;

const EndingCase endingCases[] = {
    {"empty input", "", {}, false, 0, std::nullopt},
    {"each break once", "a\r\nb\nc", {{CrLf, 0, 3}, {Lf, 0, 5}, {FileEnd, 0, 6}}, false, 6, std::nullopt},
    {"lone CRs inside a line", "a\rb\r\r\n", {{CrLf, 2, 6}}, false, 6, std::nullopt},
    {"CR at the end of the file", "ab\r", {{FileEnd, 1, 3}}, false, 3, std::nullopt},
    {"CR before 0x1A",
     "ab\r\x1A"
     "cd",
     {{Mark, 1, 4}, {FileEnd, 0, 6}},
     false,
     6,
     std::nullopt},
    {"CR before the last 0x1A", "ab\r\x1A", {{Mark, 1, 4}}, false, 4, 3},
    {"0x1A ends the last line", "a\r\nb\x1A", {{CrLf, 0, 3}, {Mark, 0, 5}}, false, 5, 4},
    {"0x1A ends a line, the next starts with one",
     "ab\x1A\x1A"
     "cd",
     {{Mark, 0, 3}},
     true,
     3,
     2},
    {"0x1A starting a line",
     "a\r\n\x1A"
     "rest\r\n",
     {{CrLf, 0, 3}},
     true,
     3,
     3},
    {"0x1A at the very start", "\x1A", {}, true, 0, 0},
};

TYPED_TEST(LineReaderTest, ReportsEachLineBreakAndWhereTheInputStopped)
{
    for (const EndingCase& c : endingCases) {
        for (std::size_t blockSize = 1; blockSize <= c.bytes.size() + 1; ++blockSize) {
            SCOPED_TRACE(std::string(c.name) + ", block size " + std::to_string(blockSize));
            MemorySource source(c.bytes, SIZE_MAX);
            std::vector<char> block(blockSize);
            BasicLineReader<MemorySource, TypeParam> reader(source, block.data(), block.size());
            std::vector<Ending> endings;
            while (!reader.AtEnd()) {
                const LineEnding ending = reader.ReadLine([](const char*, std::size_t) {});
                endings.push_back({ending.lineBreak, ending.loneCarriageReturns, reader.Offset()});
            }
            EXPECT_EQ(endings, c.endings);
            EXPECT_EQ(reader.StoppedAtEndMark(), c.stoppedAtEndMark);
            EXPECT_EQ(reader.Offset(), c.endOffset);
            EXPECT_EQ(reader.EndMarkOffset(), c.endMark);
        }
    }
}

}  // namespace
