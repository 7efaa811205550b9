// Whether a record looks converted: every record the rewrite makes does, in whatever pieces it arrives,
// and losing any one of its eleven blanks makes it not.
#include "rules/RecordLook.h"

#include "ExpectedRecord.h"
#include "rules/RecordRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A line without blanks whose columns differ, so that only inserted blanks can make it look converted.
std::string Original(std::size_t length)
{
    std::string line;
    for (std::size_t i = 0; i < length; ++i)
        line += static_cast<char>('A' + i % 26);
    return line;
}

struct Look {
    unsigned long long length;
    bool looksConverted;
};

Look LookInPieces(const std::string& record, const RecordLayout& layout, std::size_t pieceSize)
{
    RecordLook<char> look(layout);
    look.BeginLine();
    for (std::size_t at = 0; at < record.size(); at += pieceSize)
        look.Feed(record.data() + at, std::min(pieceSize, record.size() - at));
    return {look.Length(), look.LooksConverted()};
}

TEST(RecordLook, EveryConvertedRecordAndNoneMissingOneBlank)
{
    for (const RecordLayout& layout : RecordLayouts) {
        for (std::size_t length :
             {0u, 1u, 8u, 9u, 10u, 13u, 14u, 15u, 22u, 23u, 24u, 100u, 193u, 194u, 195u, 196u, 254u, 300u, 1000u}) {
            const std::string converted = ExpectedRecord(Original(length), layout);
            const InsertedBlanks places = InsertedBlanksFor(length, layout);
            std::vector<unsigned long long> blanks(std::begin(places.singleBlanks), std::end(places.singleBlanks));
            for (unsigned long long i = 0; i < 8; ++i)
                blanks.push_back(places.runStart + i);
            for (std::size_t pieceSize : {1u, 3u, 7u, 64u, 100000u}) {
                SCOPED_TRACE(std::string(layout.name) + ", length " + std::to_string(length) + ", pieces of " +
                             std::to_string(pieceSize));
                const Look whole = LookInPieces(converted, layout, pieceSize);
                EXPECT_EQ(whole.length, length + 11);
                EXPECT_TRUE(whole.looksConverted);
                EXPECT_FALSE(LookInPieces(Original(length + 11), layout, pieceSize).looksConverted);
                for (unsigned long long position : blanks) {
                    std::string damaged = converted;
                    damaged[position] = 'x';
                    EXPECT_FALSE(LookInPieces(damaged, layout, pieceSize).looksConverted) << "no blank at " << position;
                }
            }
        }
    }
}

TEST(RecordLook, TheLayoutDecidesWhereTheRunMustStand)
{
    // From 195 characters on the layouts put the run in different places: each record fits only its own.
    for (std::size_t length : {195u, 254u}) {
        const std::string line = Original(length);
        EXPECT_FALSE(
            LookInPieces(ExpectedRecord(line, RecordLayout::EndPadded), RecordLayout::Column195, 64).looksConverted);
        EXPECT_FALSE(
            LookInPieces(ExpectedRecord(line, RecordLayout::Column195), RecordLayout::EndPadded, 64).looksConverted);
    }
}

TEST(RecordLook, TooShortToHoldElevenBlanks)
{
    EXPECT_FALSE(LookInPieces(std::string(10, ' '), RecordLayout::EndPadded, 4).looksConverted);
    EXPECT_TRUE(LookInPieces(std::string(11, ' '), RecordLayout::EndPadded, 4).looksConverted);
}

}  // namespace
