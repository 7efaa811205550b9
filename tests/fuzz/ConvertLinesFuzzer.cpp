// libFuzzer target over the line pipeline of a run: the reader, the single-byte converter and the buffered
// writer. Each input is converted twice, once with tiny blocks, reads and output buffer (1 to 64 bytes,
// chosen by the first bytes of the input) so that every line meets every edge, and once with the sizes a
// run uses; both must equal the plain byte-by-byte reading of the rules. The same pipeline compared with
// that reading (what --verify does) must find it equal, and find one changed byte exactly where it is.
// All of it runs with every byte scan, the 32-bit build's included. Sanitizers catch the rest.
#include "BreakByteScans.h"
#include "ConvertInMemory.h"
#include "rules/RecordRules.h"
#include "ReferenceConversion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

template <typename Scan>
void CheckPipeline(const std::uint8_t* data, std::size_t size)
{
    // Counted from the table's end, so that 0 (as in the seed "column195") is the layout of every other name.
    const std::size_t layouts = std::size(RecordLayouts);
    const RecordLayout& layout = RecordLayouts[layouts - 1 - data[0] % layouts];
    const std::size_t tinyBlock = 1 + data[1] % 64;
    const std::size_t tinyRead = 1 + data[2] % 64;
    const std::size_t tinyWriter = 1 + data[3] % 64;
    const std::string input(reinterpret_cast<const char*>(data) + 4, size - 4);

    const InMemoryRun tiny = ConvertInMemory<Scan>(input, layout, tinyBlock, tinyRead, tinyWriter);
    const InMemoryRun real = ConvertInMemory<Scan>(input, layout, 256 * 1024, SIZE_MAX, 256 * 1024);
    Require(tiny.output == real.output);
    Require(tiny.positions == real.positions);
    const std::string reference = ReferenceConversion(input, layout);
    Require(real.output == reference);

    Require(CompareInMemory<Scan>(input, reference, layout, tinyBlock, tinyRead, tinyWriter, tinyBlock).matches);
    if (!reference.empty()) {
        std::string changed = reference;
        const std::size_t at = (static_cast<std::size_t>(data[1]) * 256 + data[2]) % reference.size();
        changed[at] = static_cast<char>(changed[at] ^ 0x40);
        const ComparisonResult check =
            CompareInMemory<Scan>(input, changed, layout, tinyBlock, tinyRead, tinyWriter, tinyRead);
        Require(!check.matches && check.firstDifference == at);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    ForEachBreakByteScan([&](auto scan) { CheckPipeline<decltype(scan)>(data, size); });
    return 0;
}
