#ifndef JAROKONV_FILE_LAYER_H
#define JAROKONV_FILE_LAYER_H

#include "NativeString.h"

#include <cstddef>
#include <cstdint>

// The few file operations a run needs, with the same meaning on Windows and POSIX. Every failure throws
// EInOutError with a Windows error code (POSIX errno values are mapped). Each object closes its file when
// destroyed, so a run that stops early leaves nothing open. Every decision about a file is made on the
// handle that is then used, never on a name that another program could change in between.

// Throws code 3 when the path is longer than 259 characters; touches nothing on disk.
void CheckPathLength(const NativeString& path);

// One file on its volume, whatever name reaches it.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    bool operator==(const FileIdentity& other) const { return volume == other.volume && file == other.file; }
};

// The identity of the regular file at `path` (a link to one counts as that file). A folder, a path ending
// in a separator, a device, a FIFO or a socket is refused with 5, without opening it, so nothing blocks
// and nothing is changed.
FileIdentity RegularFileIdentity(const NativeString& path);

// Renames a file; never replaces an existing file (183). A file that another run holds open fails with 32.
void RenameNoReplace(const NativeString& from, const NativeString& to);

// Who may read and write a file: what a converted file inherits from its original. On POSIX the permission
// bits, owner and group; on Windows nothing, since a new file takes its folder's security.
struct FileAccessRights {
    unsigned mode = 0;
    long long owner = -1;
    long long group = -1;
};

// A regular file opened for reading (anything else is refused with 5). Others may read it while it is open,
// but not write, rename or delete it.
class InputFile {
public:
    explicit InputFile(const NativeString& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    FileIdentity Identity() const;
    FileAccessRights AccessRights() const;
    std::uint64_t Size() const;
    // Reads up to `capacity` bytes; 0 means the end of the file.
    std::size_t Read(char* buffer, std::size_t capacity);
    // How many bytes Read has returned so far.
    std::uint64_t BytesRead() const { return bytesRead_; }
    void Close();

private:
    struct Impl;
    Impl* impl_;
    std::uint64_t bytesRead_ = 0;
};

// A new file for writing. It is always created: a file or link of the name that exists already fails with
// 80 and is left alone, so nothing planted at the name is followed or replaced. It gets `rights` before
// the first byte is written and is never readable by more users than they allow. Others may read it while
// it is open, but not write, rename or delete it. Writes go straight to the system: buffering is the
// caller's.
class OutputFile {
public:
    OutputFile(const NativeString& path, const FileAccessRights& rights);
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
