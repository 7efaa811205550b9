#ifndef JAROKONV_TESTS_CONVERT_IN_MEMORY_H
#define JAROKONV_TESTS_CONVERT_IN_MEMORY_H

// A run's line pipeline (block reader, single-byte converter, buffered writer, the read loop) on bytes in
// memory, with block, read and output-buffer sizes small enough that lines meet every edge; and the same
// pipeline compared with a file instead of written. Scan is the reader's byte scan (BreakByteScans.h).

#include "pipeline/BufferedWriter.h"
#include "pipeline/ByteLineConverter.h"
#include "pipeline/ByteStreams.h"
#include "pipeline/ConvertedFileComparison.h"
#include "pipeline/ReadLines.h"
#include "MemoryFiles.h"
#include "rules/RecordRules.h"
#include "RecordingSink.h"

#include <string>
#include <vector>

struct InMemoryRun {
    std::string output;
    std::vector<int> positions;  // what the run reported after each line
};

template <typename Scan = BreakByteScan>
InMemoryRun ConvertInMemory(const std::string& input, RecordLayout layout, std::size_t blockSize,
                            std::size_t largestRead, std::size_t writerCapacity)
{
    MemorySource source(input, largestRead);
    std::vector<char> block(blockSize);
    BasicLineReader<MemorySource, Scan> reader(source, block.data(), block.size());
    MemoryOutput file;
    std::vector<char> writerBuffer(writerCapacity);
    BufferedWriter<MemoryOutput> writer(file, writerBuffer.data(), writerBuffer.size());
    ByteLineConverter<BufferedWriter<MemoryOutput>> converter(writer, layout);
    RecordingSink sink;
    ReadLines(reader, converter, sink);
    writer.Flush();
    return {file.bytes, sink.positions};
}

// The same pipeline writing into a comparison with `candidate` (served at most `largestRead` bytes at a
// time, compared in blocks of `compareBlock`) instead of an output: what --verify does with a file.
template <typename Scan = BreakByteScan>
ComparisonResult CompareInMemory(const std::string& input, const std::string& candidate, RecordLayout layout,
                                 std::size_t blockSize, std::size_t largestRead, std::size_t writerCapacity,
                                 std::size_t compareBlock)
{
    MemorySource source(input, largestRead);
    std::vector<char> block(blockSize);
    BasicLineReader<MemorySource, Scan> reader(source, block.data(), block.size());
    MemorySource candidateSource(candidate, largestRead);
    SourceFile<MemorySource> candidateFile(candidateSource);
    ConvertedFileComparison comparison(candidateFile, compareBlock);
    std::vector<char> writerBuffer(writerCapacity);
    BufferedWriter<ByteSink> writer(comparison, writerBuffer.data(), writerBuffer.size());
    ByteLineConverter<BufferedWriter<ByteSink>> converter(writer, layout);
    RecordingSink sink;
    try {
        ReadLines(reader, converter, sink);
        writer.Flush();
        comparison.Finish();
    } catch (const ConvertedFileComparison::Differs&) {
    }
    return comparison.Result();
}

#endif
