#ifndef JAROKONV_WINDOWS_FILE_HELPERS_H
#define JAROKONV_WINDOWS_FILE_HELPERS_H

#include "base/InOutError.h"
#include "base/NativeString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <windows.h>

// What the Windows file layer shares with restoring a backup.

// The one place where a failed system call becomes the run's failure: EInOutError with the code the call
// left as the calling thread's last error, on `path`.
EInOutError LastError(const NativeString& path);

// Throws LastError(path).
[[noreturn]] void ThrowLastError(const NativeString& path);

// A handle that is closed when it goes out of scope, so a run that stops early leaves nothing open.
class Handle {
public:
    Handle(HANDLE value, const NativeString& path) : value_(value), path_(path) {}
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE Get() const { return value_; }
    const NativeString& Path() const { return path_; }
    void SetPath(const NativeString& path) { path_ = path; }
    // Closes it now, reporting what CloseHandle reports (103 when it is closed already).
    void Close();

private:
    HANDLE value_;
    NativeString path_;
};

// CreateFileW's handle, or the system's error code thrown.
std::unique_ptr<Handle> OpenHandle(const NativeString& path, DWORD access, DWORD share, DWORD disposition, DWORD flags);

// Windows drops dots and blanks at the end of a name when it opens a file: "A.AMB." would open A.AMB, and
// the layout and the backup name would be taken from a name that is not the file's. Such a name is refused
// with InvalidNameCode before anything is opened.
void RefuseNameWindowsChanges(const NativeString& path);

// What Windows answers for anything that is not a file it can convert: access denied.
[[noreturn]] void RefuseAsNotARegularFile(const NativeString& path);

// A failure on a name that a folder has: the same failure, its cause said, since "File access denied" or "a
// file of that name exists" would mislead.
EInOutError TellingAFolder(EInOutError failure, const NativeString& path);

// A disk file that is no folder; anything else (a device such as NUL or COM1, a pipe, a console) is refused
// with AccessDeniedCode. Returns what the system tells of the file.
BY_HANDLE_FILE_INFORMATION RequireRegularFile(const Handle& file);

// ReadFile and WriteFile take a DWORD count; a run never asks for more than 1 GiB at once.
DWORD ClampedCount(std::size_t count);

// The full path of a name, as CreateFileW resolves it: from the current folder, or the current folder of
// its drive.
NativeString FullPath(const NativeString& path);

// Renames the file open in `file` (with delete access) to `fullPath`, a full path (FullPath), never
// replacing a file there. A relative name in a rename by handle is taken from the process's current folder
// at the moment of the rename, not from the folder of the file renamed: only a full path, made when the
// name is chosen, says which folder is meant. Returns 0, or the system's error code (AlreadyExistsCode for
// a taken name).
DWORD RenameByHandle(const Handle& file, const NativeString& fullPath);

// Marks the file open in `file` (with delete access) for deletion: it goes when the handle is closed.
// Returns 0, or the system's error code.
DWORD MarkForDeletion(const Handle& file);

// A number for a temporary name (see base/LeftoverNames.h), different for each call. Unguessable matters
// less here than on POSIX: a file open with read sharing only can be neither renamed nor removed by
// another program.
std::uint64_t TemporaryNameNumber();

#endif
