#ifndef JAROKONV_BYTE_STREAMS_H
#define JAROKONV_BYTE_STREAMS_H

#include <cstddef>

// Where a run's bytes come from and where they go, so that one conversion pipeline serves a file written
// (a conversion) and a file compared (a check of a conversion). Called once per block, never per line.

class ByteSource {
public:
    // Reads up to `capacity` bytes; 0 means the end.
    virtual std::size_t Read(char* buffer, std::size_t capacity) = 0;

protected:
    ~ByteSource() = default;
};

class ByteSink {
public:
    virtual void Write(const char* data, std::size_t count) = 0;

protected:
    ~ByteSink() = default;
};

// Any file with `Read(char*, std::size_t)` as a ByteSource.
template <typename File>
class SourceFile final : public ByteSource {
public:
    explicit SourceFile(File& file) : file_(file) {}
    std::size_t Read(char* buffer, std::size_t capacity) override { return file_.Read(buffer, capacity); }

private:
    File& file_;
};

// Any file with `Write(const char*, std::size_t)` as a ByteSink.
template <typename File>
class SinkFile final : public ByteSink {
public:
    explicit SinkFile(File& file) : file_(file) {}
    void Write(const char* data, std::size_t count) override { file_.Write(data, count); }

private:
    File& file_;
};

#endif
