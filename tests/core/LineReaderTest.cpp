// The reading rules on small byte fixtures, read in blocks as small as one byte so that every special
// byte also meets a block boundary.
#include "LineReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Bytes from memory, at most `largestRead` at a time, like a file read in short pieces.
class MemorySource {
public:
    MemorySource(const std::string& bytes, std::size_t largestRead) : bytes_(bytes), largestRead_(largestRead) {}

    std::size_t Read(char* buffer, std::size_t capacity)
    {
        const std::size_t count = std::min({capacity, largestRead_, bytes_.size() - position_});
        bytes_.copy(buffer, count, position_);
        position_ += count;
        return count;
    }

private:
    std::string bytes_;
    std::size_t largestRead_;
    std::size_t position_ = 0;
};

Lines ReadAll(const std::string& bytes, std::size_t blockSize, std::size_t largestRead = SIZE_MAX,
              std::size_t* largestPiece = nullptr)
{
    MemorySource source(bytes, largestRead);
    std::vector<char> block(blockSize);
    LineReader<MemorySource> reader(source, block.data(), block.size());
    Lines lines;
    while (!reader.AtEnd()) {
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
    {"0x1A starting a line ends the input", "a\r\n\x1A" "after\r\nmore\r\n", {"a"}},
    {"0x1A at the very start", "\x1A" "abc\n", {}},
    {"0x1A inside a line breaks it", "ab\x1A" "cd\n", {"ab", "cd"}},
    {"0x1A ends the last line", "ab\x1A", {"ab"}},
    {"two 0x1A: the second starts a line", "ab\x1A\x1A" "cd\n", {"ab"}},
    {"CR before 0x1A", "ab\r\x1A" "cd\n", {"ab", "cd"}},
    {"CR before 0x1A before 0x1A", "ab\r\x1A\x1A" "cd\n", {"ab"}},
    {"CR CR before 0x1A", "ab\r\r\x1A" "cd", {"ab", "cd"}},
    {"NUL is text", std::string("a\0b\n\0\n", 6), {std::string("a\0b", 3), std::string("\0", 1)}},
    {"byte-order mark is text", "\xEF\xBB\xBFh1\r\n", {"\xEF\xBB\xBFh1"}},
    {"high bytes are text", "\xE1\xE9\xF5\xFB\x81\x90\r\n", {"\xE1\xE9\xF5\xFB\x81\x90"}},
};

TEST(LineReader, ReadingRulesInEveryBlockSize)
{
    for (const ReadingCase& c : readingCases) {
        for (std::size_t blockSize : {1u, 2u, 3u, 4u, 5u, 7u, 64u * 1024u}) {
            EXPECT_EQ(ReadAll(c.bytes, blockSize), c.lines) << c.name << ", block size " << blockSize;
            // Short reads that fill only part of a block.
            EXPECT_EQ(ReadAll(c.bytes, 8, 3), c.lines) << c.name << ", reads of 3 into a block of 8";
        }
    }
}

TEST(LineReader, EveryBreakPositionAgainstEveryBlockBoundary)
{
    // Breaks of each kind at every offset: a block boundary falls between CR and LF, before a 0x1A, ...
    const std::string bytes = "abc\r\ndefg\r\r\nh\rij\nklm\r\x1A" "no\r\n\x1A" "rest";
    const Lines expected = {"abc", "defg", "hij", "klm", "no"};
    for (std::size_t blockSize = 1; blockSize <= bytes.size() + 1; ++blockSize)
        ASSERT_EQ(ReadAll(bytes, blockSize), expected) << "block size " << blockSize;
}

TEST(LineReader, LongLineArrivesInPiecesNoLargerThanTheBlock)
{
    const std::string line(100000, 'x');
    std::size_t largestPiece = 0;
    const Lines lines = ReadAll("h\r\n" + line + "\r\nt\r\n", 4096, SIZE_MAX, &largestPiece);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], line);
    EXPECT_LE(largestPiece, 4096u);
}

}  // namespace
