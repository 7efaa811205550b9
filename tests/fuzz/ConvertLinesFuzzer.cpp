// libFuzzer target over the line pipeline of a run: the reader, the single-byte converter and the buffered
// writer. Each input is converted twice, once with tiny blocks, reads and output buffer (1 to 64 bytes,
// chosen by the first bytes of the input) so that every line meets every edge, and once with the sizes a
// run uses; both must equal the plain byte-by-byte reading of the rules. Sanitizers catch the rest.
#include "BufferedWriter.h"
#include "ByteLineConverter.h"
#include "CopyLines.h"
#include "RecordRules.h"
#include "ReferenceConversion.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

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
    const std::string& bytes_;
    std::size_t largestRead_;
    std::size_t position_ = 0;
};

struct StringFile {
    void Write(const char* data, std::size_t count) { bytes.append(data, count); }
    std::string bytes;
};

struct PositionSink final : ProgressSink {
    void SetMaximum(int) override {}
    void SetPosition(int position) override { positions.push_back(position); }
    void ProcessPendingEvents() override {}
    std::vector<int> positions;
};

struct Result {
    std::string output;
    std::vector<int> positions;
};

Result Convert(const std::string& input, RecordLayout layout, std::size_t blockSize, std::size_t largestRead,
               std::size_t writerCapacity)
{
    MemorySource source(input, largestRead);
    std::vector<char> block(blockSize);
    LineReader<MemorySource> reader(source, block.data(), block.size());
    StringFile file;
    BufferedWriter<StringFile> writer(file, writerCapacity);
    ByteLineConverter<BufferedWriter<StringFile>> converter(writer, layout);
    PositionSink sink;
    CopyLines(reader, converter, sink);
    writer.Flush();
    return {file.bytes, sink.positions};
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const RecordLayout layout = data[0] & 1 ? RecordLayout::EndPadded : RecordLayout::Column195;
    const std::size_t tinyBlock = 1 + data[1] % 64;
    const std::size_t tinyRead = 1 + data[2] % 64;
    const std::size_t tinyWriter = 1 + data[3] % 64;
    const std::string input(reinterpret_cast<const char*>(data) + 4, size - 4);

    const Result tiny = Convert(input, layout, tinyBlock, tinyRead, tinyWriter);
    const Result real = Convert(input, layout, 256 * 1024, SIZE_MAX, 256 * 1024);
    Require(tiny.output == real.output);
    Require(tiny.positions == real.positions);
    Require(real.output == ReferenceConversion(input, layout));
    return 0;
}
