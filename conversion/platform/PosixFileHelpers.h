#ifndef JAROKONV_POSIX_FILE_HELPERS_H
#define JAROKONV_POSIX_FILE_HELPERS_H

#include "base/NativeString.h"

#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// What the POSIX file layer shares with restoring a backup, and with giving a new file its original's access.

// Throws EInOutError with the Windows code of errno (see PosixErrorCodes.h).
[[noreturn]] void ThrowLastError(const NativeString& path);

// An open descriptor that is closed when it goes out of scope, so a run that stops early leaves nothing open.
class Descriptor {
public:
    Descriptor(int value, const NativeString& path) : value_(value), path_(path) {}
    ~Descriptor()
    {
        if (value_ >= 0)
            close(value_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return value_; }
    const NativeString& Path() const { return path_; }
    // Closes it now, reporting what close reports (103 when it is closed already).
    void Close();

private:
    int value_;
    NativeString path_;
};

// The status of an open file; throws what fstat meets.
struct stat StatusOf(const Descriptor& file);

inline bool SameTime(const struct timespec& one, const struct timespec& other)
{
    return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string FolderPart(const NativeString& path);

// Renames `from` in `fromFolder` to `to` in `toFolder`, never replacing a file at `to`: renameat2 with
// RENAME_NOREPLACE, or link and unlink where the file system lacks it. Returns 0, or the errno value.
int RenameNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to);

// Takes a read lease on a descriptor opened for reading; false where none is to be had. Fails with 32 when
// anyone has the file open for writing. A broken lease is then seen with F_GETLEASE.
bool TakeReadLease(int descriptor, const NativeString& path);

#endif
