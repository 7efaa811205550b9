#ifndef JAROKONV_TESTS_MEMORY_FILES_H
#define JAROKONV_TESTS_MEMORY_FILES_H

// Files in memory, for the pipeline's reader and writer.

#include <algorithm>
#include <cstddef>
#include <string>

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

// Where written blocks land.
struct MemoryOutput {
    void Write(const char* data, std::size_t count) { bytes.append(data, count); }
    std::string bytes;
};

#endif
