// The file layer on Windows: the system's own sharing rules (read sharing only) keep a second run from
// renaming or writing a file that a run holds open. A report is renamed through the handle that then reads
// it, so the run never asks which file a name stands for: no file IDs, which FAT and exFAT do not keep
// across a rename that makes a name longer. A new file is flushed (FlushFileBuffers) before it is closed,
// which puts its bytes and its name on stable storage before a run reports success.
#include "platform/FileLayer.h"

#include "base/InOutError.h"
#include "base/PathSeparators.h"
#include "platform/SystemCalls.h"
#include "platform/WindowsDevicePaths.h"
#include "platform/WindowsFileHelpers.h"
#include "platform/WindowsFileLocation.h"
#include "base/LeftoverNames.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <windows.h>

// The names of base/ErrorCodes.h are Windows's own codes.
static_assert(FileNotFoundCode == ERROR_FILE_NOT_FOUND && PathNotFoundCode == ERROR_PATH_NOT_FOUND &&
                  TooManyOpenFilesCode == ERROR_TOO_MANY_OPEN_FILES && AccessDeniedCode == ERROR_ACCESS_DENIED &&
                  InvalidHandleCode == ERROR_INVALID_HANDLE && NotEnoughMemoryCode == ERROR_NOT_ENOUGH_MEMORY &&
                  NotSameDeviceCode == ERROR_NOT_SAME_DEVICE && WriteProtectCode == ERROR_WRITE_PROTECT &&
                  WriteFaultCode == ERROR_WRITE_FAULT && GeneralFailureCode == ERROR_GEN_FAILURE &&
                  SharingViolationCode == ERROR_SHARING_VIOLATION && NotSupportedCode == ERROR_NOT_SUPPORTED &&
                  DeviceNotExistCode == ERROR_DEV_NOT_EXIST && FileExistsCode == ERROR_FILE_EXISTS &&
                  InvalidParameterCode == ERROR_INVALID_PARAMETER && BrokenPipeCode == ERROR_BROKEN_PIPE &&
                  DiskFullCode == ERROR_DISK_FULL && InvalidNameCode == ERROR_INVALID_NAME &&
                  AlreadyExistsCode == ERROR_ALREADY_EXISTS && FileTooLargeCode == ERROR_FILE_TOO_LARGE &&
                  IoDeviceCode == ERROR_IO_DEVICE && CancelledCode == ERROR_CANCELLED &&
                  InvalidOwnerCode == ERROR_INVALID_OWNER && CannotResolveFileNameCode == ERROR_CANT_RESOLVE_FILENAME,
              "a code of ErrorCodes.h is not the Windows error code of its name");

namespace {

bool EndsInSeparator(const NativeString& path) { return !path.empty() && IsFolderSeparator(path.back()); }

}  // namespace

void RefuseDeviceName(const NativeString& path)
{
    if (NamesNoDiskFile(path))
        RefuseAsNotARegularFile(path);
}

// Handles are limited only by memory, millions of them.
std::size_t OpenFilesAllowed() { return SIZE_MAX; }

bool NameIsTaken(const NativeString& path)
{
    if (SystemCall().GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const int error = LastError(path).Code();
    return error != FileNotFoundCode && error != PathNotFoundCode;
}

bool NamesHoldOneFile(const NativeString&, const NativeString&) { return false; }

std::vector<NativeString> NamesBeside(const NativeString& path, const NativeString& beginning)
{
    std::vector<NativeString> found;
    WIN32_FIND_DATAW entry;
    const HANDLE search = SystemCall().FindFirstFileW((FolderPartWithSeparator(path) + beginning + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        found.push_back(entry.cFileName);
    } while (SystemCall().FindNextFileW(search, &entry));
    SystemCall().FindClose(search);
    return found;
}

bool NameIsSymbolicLink(const NativeString& path)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = SystemCall().FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    SystemCall().FindClose(search);
    // Other reparse points (a cloud file's placeholder, a deduplicated file) are files of their own.
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && found.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

void CheckPathLength(const NativeString& path)
{
    if (path.size() > MaximumPathLength)
        throw EInOutError(PathNotFoundCode, path);
}

struct InputFile::Impl {
    std::unique_ptr<Handle> file;
    // Why the file could be opened for reading only, not for renaming too: the code the rename fails with.
    DWORD renameRefusal = 0;
    // Where the file lives, as told at the open; told again once the run renamed it.
    std::optional<FileLocation> location;
};

namespace {

// Refuses what is no regular file before it is opened for reading. Attributes only: this open shares
// everything, reads nothing, and opens folders too, so that it neither disturbs another program nor blocks.
void RequireRegularFileAt(const NativeString& path)
{
    if (EndsInSeparator(path))
        RefuseAsNotARegularFile(path);
    const std::unique_ptr<Handle> file =
        OpenHandle(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                   FILE_FLAG_BACKUP_SEMANTICS);
    RequireRegularFile(*file);
}

// Read and delete access (a rename needs the latter) in one open. Where the file may be read but not renamed
// (no right to change its folder, a write-protected disk), it is opened for reading alone, so that a run
// that only reads it (amconv --info, -n) still can, and a rename fails as it would have.
std::unique_ptr<Handle> OpenRegularFileForReading(const NativeString& path, DWORD& renameRefusal)
{
    RefuseNameWindowsChanges(path);
    RefuseDeviceName(path);
    RequireRegularFileAt(path);
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
    renameRefusal = 0;
    std::unique_ptr<Handle> opened;
    try {
        opened = OpenHandle(path, GENERIC_READ | DELETE, FILE_SHARE_READ, OPEN_EXISTING, flags);
    } catch (const EInOutError& failure) {
        if (failure.Code() != AccessDeniedCode && failure.Code() != WriteProtectCode)
            throw;
        renameRefusal = static_cast<DWORD>(failure.Code());
        opened = OpenHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, flags);
    }
    RequireRegularFile(*opened);
    return opened;
}

}  // namespace

InputFile::InputFile(const NativeString& path, LinkAtName links) : InputFile(path, nullptr, links) {}

// A full path is opened in one step by the system: there is no folder handle to share with a neighbour.
InputFile::InputFile(const NativeString& path, const InputFile& neighbour)
    : InputFile(path, &neighbour, LinkAtName::Refuse)
{
}

// The system follows a link as it opens: the handle tells whether it did (a Unix link under Wine is no reparse
// point), and that same handle is the file a followed link's run goes on with.
InputFile::InputFile(const NativeString& path, const InputFile*, LinkAtName links) : impl_(std::make_unique<Impl>())
{
    impl_->file = OpenRegularFileForReading(path, impl_->renameRefusal);
    impl_->location = LocationOfHeldFile(impl_->file->Get(), path);
    if (links == LinkAtName::Refuse && impl_->location->reachedThroughLink)
        throw EInOutError(SymbolicLinkCode, path);
}

InputFile::~InputFile() = default;

// The rename goes through the handle that reads the file, which holds delete access for it.
void InputFile::RenameNoReplace(const NativeString& newPath)
{
    Handle& file = *impl_->file;
    if (impl_->renameRefusal != 0)
        throw EInOutError(static_cast<int>(impl_->renameRefusal), file.Path());
    if (const DWORD error = RenameByHandle(file, FullPath(newPath)))
        throw TellingAFolder(EInOutError(static_cast<int>(error), file.Path()), newPath);
    file.SetPath(newPath);
    impl_->location.reset();
}

FileLocation InputFile::Location() const
{
    if (!impl_->location)
        impl_->location = LocationOfHeldFile(impl_->file->Get(), impl_->file->Path());
    return *impl_->location;
}

// A new file on Windows takes its folder's security, as every new file there does: no owner to keep.
bool InputFile::OwnerCanBeKept() const { return true; }

std::uint64_t InputFile::Size() const
{
    LARGE_INTEGER size;
    if (!SystemCall().GetFileSizeEx(impl_->file->Get(), &size))
        ThrowLastError(impl_->file->Path());
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t InputFile::Read(char* buffer, std::size_t capacity)
{
    DWORD count = 0;
    if (!SystemCall().ReadFile(impl_->file->Get(), buffer, ClampedCount(capacity), &count, nullptr))
        ThrowLastError(impl_->file->Path());
    bytesRead_ += count;
    return count;
}

void InputFile::Rewind()
{
    LARGE_INTEGER start = {};
    if (!SystemCall().SetFilePointerEx(impl_->file->Get(), start, nullptr, FILE_BEGIN))
        ThrowLastError(impl_->file->Path());
    bytesRead_ = 0;
}

void InputFile::Close() { impl_->file->Close(); }

// Read sharing only: nobody could write the file while it was open.
void InputFile::CheckUnchanged() const {}

// FlushFileBuffers needs a handle that may write; a run never opens its original so, nor may it, where it
// can only read the file.
void InputFile::Flush() {}

void InputFile::WriteOut() {}

void InputFile::FlushFolder() {}

struct OutputFile::Impl {
    std::unique_ptr<Handle> file;
    bool deletable = false;  // opened with the right to delete it: a failed run can remove it
    NativeString ownPath;    // the path it takes once in place, when it is written under a temporary name
};

namespace {

// A new file with the right to delete it where the folder's security gives that right, else without;
// `deletable` says which.
std::unique_ptr<Handle> CreateNew(const NativeString& path, bool& deletable)
{
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
    try {
        deletable = true;
        return OpenHandle(path, GENERIC_WRITE | DELETE, FILE_SHARE_READ, CREATE_NEW, flags);
    } catch (const EInOutError& failure) {
        if (failure.Code() != AccessDeniedCode)
            throw;
    }
    deletable = false;
    return OpenHandle(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, flags);
}

// CREATE_NEW fails with FileExistsCode on any existing name, a link included, and never follows it. A device
// (NUL, COM1, PRN) opens all the same: it is refused before anything is written to it. The right to delete
// lets a failed run remove the file through its handle, never by a name another file could take meanwhile;
// where the folder's security withholds it, the file is written without it.
std::unique_ptr<Handle> CreateOutput(const NativeString& path, bool& deletable)
{
    RefuseNameWindowsChanges(path);
    RefuseDeviceName(path);
    std::unique_ptr<Handle> file;
    try {
        file = CreateNew(path, deletable);
    } catch (const EInOutError& failure) {
        throw TellingAFolder(failure, path);
    }
    const DWORD type = SystemCall().GetFileType(file->Get());
    if (type == FILE_TYPE_UNKNOWN)
        throw EInOutError(UnknownHandleTypeCode, path);  // the handle is closed on the way out
    if (type != FILE_TYPE_DISK)
        RefuseAsNotARegularFile(path);
    return file;
}

}  // namespace

// The new file takes its folder's security, as every new file on Windows does: nothing to take from the
// original, and no owner to keep. A temporary name needs the right to delete, which a rename through the
// handle takes: where the folder withholds it, the file is written under its own name.
OutputFile::OutputFile(const NativeString& path, const InputFile&, NewFileOwner, NewFileName naming)
    : impl_(std::make_unique<Impl>())
{
    // A name that is taken (a file, a folder, a device such as \\.\NUL) is refused by the creation under
    // it below, as without a temporary name.
    if (naming == NewFileName::TemporaryUntilPlaced && !NameIsTaken(path)) {
        RefuseNameWindowsChanges(path);
        RefuseDeviceName(path);
        const NativeString folder = FolderPartWithSeparator(path);
        // Asked before the file exists: a failure after its creation would leave it behind.
        const NativeString ownPath = FullPath(path);
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const NativeString temporary =
                folder + LeftoverName(NameAfterLastSeparator(path), TemporaryNameNumber(), LeftoverKind::Written);
            try {
                impl_->file = OpenHandle(temporary, GENERIC_WRITE | DELETE, FILE_SHARE_READ, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
            } catch (const EInOutError& failure) {
                if (failure.Code() == AccessDeniedCode)
                    break;
                if (failure.Code() == FileExistsCode || failure.Code() == AlreadyExistsCode)
                    continue;
                throw EInOutError(failure.Code(), path);  // told of the report, whose name the user gave
            }
            impl_->file->SetPath(path);
            impl_->deletable = true;
            impl_->ownPath = ownPath;
            return;
        }
    }
    impl_->file = CreateOutput(path, impl_->deletable);
}

OutputFile::~OutputFile() = default;

void OutputFile::Write(const char* data, std::size_t count)
{
    while (count > 0) {
        DWORD written = 0;
        if (!SystemCall().WriteFile(impl_->file->Get(), data, ClampedCount(count), &written, nullptr))
            ThrowLastError(impl_->file->Path());
        if (written == 0)
            throw EInOutError(WriteFaultCode, impl_->file->Path());  // would otherwise loop for ever
        data += written;
        count -= written;
    }
}

// Windows writes out on its own; FlushFileBuffers waits for it.
void OutputFile::StartWriteOut() {}

void OutputFile::WriteOut() { Flush(); }

void OutputFile::Flush()
{
    if (!SystemCall().FlushFileBuffers(impl_->file->Get()))
        ThrowLastError(impl_->file->Path());
}

// The file system's log, which FlushFileBuffers on the file writes, holds the entries of its folder too.
void OutputFile::FlushFolder() {}

bool OutputFile::InSameFolderAs(const OutputFile&) const { return true; }

void OutputFile::Close() { impl_->file->Close(); }

// Through its handle, so that it is this very file that takes the name; never over another file.
void OutputFile::MoveIntoPlace()
{
    if (impl_->ownPath.empty())
        return;
    const DWORD error = RenameByHandle(*impl_->file, impl_->ownPath);
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
        throw TellingAFolder(EInOutError(FileExistsCode, impl_->file->Path()), impl_->ownPath);
    if (error != 0)
        throw EInOutError(static_cast<int>(error), impl_->file->Path());
    impl_->ownPath.clear();
}

// Read sharing only: nobody could rename or delete the file while it was open.
void OutputFile::CheckStillNamed() const {}

// Read sharing only: nobody could open the file for writing while it was open.
void OutputFile::CheckNotWrittenByOthers() {}

// Marked for deletion through its own handle, it goes as the handle closes. Removing it by name once it is
// closed could remove a file another program put there in between: without the handle's right to delete,
// or once it is closed, the file is left.
bool OutputFile::Discard() noexcept
{
    bool deleted = false;
    if (impl_->file->Get() != INVALID_HANDLE_VALUE && impl_->deletable)
        deleted = MarkForDeletion(*impl_->file) == 0;
    try {
        if (impl_->file->Get() != INVALID_HANDLE_VALUE)
            impl_->file->Close();
    } catch (const EInOutError&) {
        // Closed all the same; a file marked for deletion goes with its handle.
    }
    return deleted;
}
