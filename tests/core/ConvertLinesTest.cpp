// The loop of a run on reports in memory, with blocks and output buffers small enough that records meet
// their edges at every offset: a record converted in one span of the output must come out exactly as one
// converted in pieces. Each test runs over every byte scan.
#include "BreakByteScanTypes.h"
#include "ConvertInMemory.h"
#include "rules/RecordRules.h"
#include "ReferenceConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Records of the lengths around every column boundary and of the usual 254, text with bytes that are
// neither breaks nor plain letters, and every kind of line break.
std::string RandomReport(std::mt19937& random, int lines)
{
    const std::size_t lengths[] = {0, 1, 8, 9, 10, 14, 22, 23, 24, 100, 193, 194, 195, 254, 255, 600};
    const char text[] = {'a', 'b', ' ', '\t', '\0', '\xE9', '\x1B', '\x19'};
    const char* const breaks[] = {"\r\n", "\r\n", "\r\n", "\n", "\r\r\n", "\r\x1A", "\x1A"};
    std::string report;
    for (int i = 0; i < lines; ++i) {
        const std::size_t length = lengths[random() % (sizeof lengths / sizeof lengths[0])];
        for (std::size_t k = 0; k < length; ++k)
            report += random() % 50 == 0 ? '\r' : text[random() % sizeof text];  // now and then a lone CR
        // A 0x1A that would start the next line ends the input: only after a line's text.
        const char* lineBreak = breaks[random() % (sizeof breaks / sizeof breaks[0])];
        report += length == 0 && lineBreak[0] == '\x1A' ? "\n" : lineBreak;
    }
    return report;
}

template <typename Scan>
class ConvertLines : public testing::Test {
};
TYPED_TEST_SUITE(ConvertLines, BreakByteScanTypes, BreakByteScanNames);

TYPED_TEST(ConvertLines, RandomReportsInEveryBlockAndBufferSizeMatchTheReference)
{
    std::mt19937 random(20241215);
    for (int report = 0; report < 12; ++report) {
        std::string input = RandomReport(random, 40);
        if (report % 3 == 0)
            input += "no break at the end";
        for (const RecordLayout& layout : RecordLayouts) {
            const std::string expected = ReferenceConversion(input, layout);
            // Writer capacities around 254 + 11 + 2 = 267: a span that fits exactly, one byte short, ...
            for (std::size_t writerCapacity : {1u, 40u, 266u, 267u, 268u, 4096u})
                for (std::size_t blockSize : {1u, 16u, 63u, 64u, 65u, 300u, 4096u})
                    ASSERT_EQ(ConvertInMemory<TypeParam>(input, layout, blockSize, SIZE_MAX, writerCapacity).output,
                              expected)
                        << "report " << report << ", block " << blockSize << ", writer " << writerCapacity << ", "
                        << layout.name;
            EXPECT_EQ(ConvertInMemory<TypeParam>(input, layout, 4096, 5, 4096).output, expected)
                << "report " << report << ", reads of 5";
        }
    }
}

TYPED_TEST(ConvertLines, ProgressAfterEveryLineWhicheverWayItWasConverted)
{
    // Short header lines, records in one block, a record across blocks and one with a lone CR.
    std::string input;
    for (int i = 0; i < 8; ++i)
        input += "h\r\n";
    input += std::string(254, 'r') + "\r\n" + std::string(1000, 'x') + "\r\n" + "lone\rCR\r\n" + "last";
    const InMemoryRun result = ConvertInMemory<TypeParam>(input, RecordLayout::EndPadded, 512, SIZE_MAX, 4096);
    EXPECT_EQ(result.output, ReferenceConversion(input, RecordLayout::EndPadded));
    EXPECT_EQ(result.positions, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}));
}

}  // namespace
