#ifndef JAROKONV_POSIX_FILE_HELPERS_H
#define JAROKONV_POSIX_FILE_HELPERS_H

#include "base/NativeString.h"
#include "platform/PosixErrorCodes.h"
#include "platform/SystemCalls.h"
#include "base/LeftoverNames.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// What the POSIX file layer shares with restoring a backup, and with giving a new file its original's access.

// An open descriptor that is closed when it goes out of scope, so a run that stops early leaves nothing open.
class Descriptor {
public:
    Descriptor(int value, const NativeString& path) : value_(value), path_(path) {}
    ~Descriptor()
    {
        if (value_ >= 0)
            SystemCall().close(value_);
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

// After a read that brought `readSoFar` bytes of a file that had `size` bytes when it was opened: a file
// is read no further than that, plus the block that shows it went past. One that grows while it is read,
// or that never ends (a file under /proc, of size 0), fails with ReadBeyondEndCode, so no run reads on
// without end.
void CheckReadWithinSize(std::uint64_t readSoFar, std::uint64_t size, const NativeString& path);

// The status of an open file; throws what fstat meets.
struct stat StatusOf(const Descriptor& file);

inline bool SameTime(const struct timespec& one, const struct timespec& other)
{
    return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// A time as statx gives it, as stat gives it.
inline struct timespec TimeOf(const struct statx_timestamp& time) { return {time.tv_sec, time.tv_nsec}; }

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string FolderPart(const NativeString& path);

// A name in the folder that no file has, as `nameFor` makes it from an unguessable number. Empty when none
// was found.
std::string FreeNameIn(int folder, const std::function<std::string(std::uint64_t random)>& nameFor);

// A name in the folder that no file has, for a file of this run's own that belongs to `ownerName` (see
// LeftoverNames.h; a name that is such a name already passes its owner on). Empty when none was found.
std::string FreeLeftoverName(int folder, const std::string& ownerName, LeftoverKind kind);

// Removes `name` in the folder only if it is the file of `file`: the name goes aside under a new one of this
// run's first (unguessable, so no other program acts on it), is looked at there, and is removed only as
// that very file; another program's file goes back under `name`. Returns 0 (also when another's file went
// back), or the errno value (EBUSY when another's file could not go back, as its name was taken again: it
// stays aside).
// With `onlyThese`, the file must also still hold just the bytes the run wrote (their count, and the time of
// the last write when known): one that another program wrote into goes back under `name`, and EBUSY says so.
struct WrittenBytes {
    off_t size = 0;
    std::optional<struct timespec> modified;
};
int RemoveNameIfItIs(int folder, const std::string& name, const struct stat& file,
                     const std::optional<WrittenBytes>& onlyThese = std::nullopt);

// Renames `from` in `fromFolder` to `to` in `toFolder`, never replacing a file at `to`: renameat2 with
// RENAME_NOREPLACE, or where the file system lacks it a link, and the old name removed only while it is
// still the file linked. Returns 0, or the errno value; `neitherStep`, when given, is set where the file system
// refused both (no RENAME_NOREPLACE, no link), so that a caller can say which operation is missing.
int RenameNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to,
                      bool* neitherStep = nullptr);

// Takes a read lease on a descriptor opened for reading; false where none is to be had (the file system or
// this process is not given leases; on NFS and SMB, where the server handed out none). Fails with 32 when
// anyone has the file open for writing. A broken lease is then seen with F_GETLEASE.
bool TakeReadLease(int descriptor, const NativeString& path);
// The same for a write lease on a new file: fails with 32 when anyone else has it open at all, as a writer
// that opened it between its creation and the lease would.
bool TakeWriteLease(int descriptor, const NativeString& path);

#endif
