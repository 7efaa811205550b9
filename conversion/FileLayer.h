#ifndef JAROKONV_FILE_LAYER_H
#define JAROKONV_FILE_LAYER_H

#include "NativeString.h"

#include <cstddef>
#include <cstdint>

// The few file operations a run needs, with the same meaning on Windows and POSIX. Every failure throws
// EInOutError with a Windows error code (POSIX errno values are mapped). Each object closes its file when
// destroyed, so a run that stops early leaves nothing open.

// Throws code 3 when the path is longer than 259 characters; touches nothing on disk.
void CheckPathLength(const NativeString& path);

// Renames a file; never replaces an existing file (183). A file that another run holds open fails with 32.
void RenameNoReplace(const NativeString& from, const NativeString& to);

// A file opened for reading. Others may read it while it is open, but not write, rename or delete it.
class InputFile {
public:
    explicit InputFile(const NativeString& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::uint64_t Size() const;
    // Reads up to `capacity` bytes; 0 means the end of the file.
    std::size_t Read(char* buffer, std::size_t capacity);
    void Close();

private:
    struct Impl;
    Impl* impl_;
};

// A new file for writing (an existing file of the name is emptied). Others may read it while it is open,
// but not write, rename or delete it. Writes go straight to the system: buffering is the caller's.
class OutputFile {
public:
    explicit OutputFile(const NativeString& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const char* data, std::size_t count);
    void Close();

private:
    struct Impl;
    Impl* impl_;
};

#endif
