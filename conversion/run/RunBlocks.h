#ifndef JAROKONV_RUN_BLOCKS_H
#define JAROKONV_RUN_BLOCKS_H

#include <cstddef>
#include <memory>

// Declared only, so that the callers of a run do not see the pipeline: a run's code includes
// pipeline/LineReader.h and pipeline/BufferedWriter.h to use ReaderOf and WriterTo.
template <typename Source>
class LineReader;
template <typename File>
class BufferedWriter;

// The two blocks a run reads and writes through. Large blocks keep the number of system calls small. A
// batch hands the same pair to every run, so that the memory is not given back to the system after one
// file and faulted in again for the next; a run started inside another (the window's nested runs, from
// YieldAfterLine) needs a pair of its own.
class RunBlocks {
public:
    // The size of every block a run reads, writes or compares through.
    static constexpr std::size_t Size = 256 * 1024;

    RunBlocks() : input_(new char[Size]), output_(new char[Size]) {}
    RunBlocks(const RunBlocks&) = delete;
    RunBlocks& operator=(const RunBlocks&) = delete;

    // Every run reads its input through a reader in the input block, and writes through the output block.
    template <typename Source>
    LineReader<Source> ReaderOf(Source& source)
    {
        return LineReader<Source>(source, input_.get(), Size);
    }
    template <typename File>
    BufferedWriter<File> WriterTo(File& file)
    {
        return BufferedWriter<File>(file, output_.get(), Size);
    }

    // Reads what is left of `source` through the input block, so that it has given all its bytes.
    template <typename Source>
    void ReadRest(Source& source)
    {
        while (source.Read(input_.get(), Size) > 0) {}
    }

private:
    std::unique_ptr<char[]> input_;
    std::unique_ptr<char[]> output_;
};

#endif
