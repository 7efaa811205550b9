// Restoring a backup on Windows. Both files are opened once, with read and delete access and read sharing
// only: from then on no other program can write, rename or delete either, and every step acts on those
// handles, never on a name. The comparison reads through them; then the converted file is renamed aside to a
// temporary name in the folder, the backup renamed to the report's name, and the converted file deleted
// through its handle. The original is under one of its two names at every moment, and a failure on the
// way renames each back. ReplaceFileW is not used: it gives the replacement the replaced file's security
// and creation time, and the restored file must be the backup as it was. The restore is done once the
// folder, which holds both renames, is flushed to stable storage.
#include "platform/RestoreBackup.h"

#include "base/InOutError.h"
#include "base/PathSeparators.h"
#include "platform/SystemCalls.h"
#include "platform/WindowsFileHelpers.h"
#include "platform/WindowsFileLocation.h"
#include "rules/LeftoverNames.h"

#include <memory>
#include <windows.h>

namespace {

// The report or its backup, held open from the comparison to the end, and known by its full path: every rename
// names a full path.
class HeldFile final : public ByteSource {
public:
    explicit HeldFile(const NativeString& path)
    {
        RefuseNameWindowsChanges(path);
        fullPath_ = FullPath(path);
        // Another program that has the file open for writing (or at all, without sharing it) fails this
        // open with 32. A link or junction at the name is opened as itself, and refused.
        try {
            file_ = OpenHandle(path, GENERIC_READ | DELETE, FILE_SHARE_READ, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN);
        } catch (const EInOutError& failure) {
            throw TellingAFolder(failure, path);
        }
        information_ = RequireRegularFile(*file_);
        if ((information_.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            RefuseAsNotARegularFile(path);
        // A link that the system followed all the same (Wine follows Unix links without a word): its
        // target lives elsewhere, and is never moved in or removed.
        if (LocationOfHeldFile(file_->Get(), path).reachedThroughLink)
            RefuseAsNotARegularFile(path);
        size_ = (static_cast<std::uint64_t>(information_.nFileSizeHigh) << 32) | information_.nFileSizeLow;
    }

    // Whether `path` names this very file as well (a hard link). Asked of attributes only, sharing
    // everything, so that it disturbs no other program.
    bool AlsoNamed(const NativeString& path) const
    {
        const Handle other(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
                           path);
        BY_HANDLE_FILE_INFORMATION information;
        return other.Get() != INVALID_HANDLE_VALUE && GetFileInformationByHandle(other.Get(), &information) &&
               information.dwVolumeSerialNumber == information_.dwVolumeSerialNumber &&
               information.nFileIndexHigh == information_.nFileIndexHigh &&
               information.nFileIndexLow == information_.nFileIndexLow;
    }

    std::size_t Read(char* buffer, std::size_t capacity) override
    {
        DWORD count = 0;
        if (!ReadFile(file_->Get(), buffer, ClampedCount(capacity), &count, nullptr))
            ThrowLastError(file_->Path());
        return count;
    }

    // Reads again from the start.
    void Rewind()
    {
        LARGE_INTEGER start = {};
        if (!SetFilePointerEx(file_->Get(), start, nullptr, FILE_BEGIN))
            ThrowLastError(file_->Path());
    }

    std::uint64_t Size() const { return size_; }
    const NativeString& FullPathName() const { return fullPath_; }

    // Renames the open file to a full path; never replaces another file. Returns 0 or the system's code.
    DWORD RenameTo(const NativeString& fullPath) const { return RenameByHandle(*file_, fullPath); }
    // Renames it back to the name it was opened by.
    DWORD RenameBack() const { return RenameTo(fullPath_); }
    // Marks the open file for deletion: it goes when this object is destroyed.
    DWORD Delete() const { return MarkForDeletion(*file_); }
    // Closes it now: a file marked for deletion goes.
    void Close() { file_.reset(); }

private:
    NativeString fullPath_;
    std::unique_ptr<Handle> file_;
    BY_HANDLE_FILE_INFORMATION information_{};
    std::uint64_t size_ = 0;
};

// The path up to and with its last separator: where a new name in the same folder goes.
NativeString FolderPartOf(const NativeString& path)
{
    const std::size_t separator = LastSeparator(path);
    return separator == NativeString::npos ? NativeString() : path.substr(0, separator + 1);
}

// Renames the converted file to a name of the run's own in the folder, one that no file has; returns that name.
NativeString RenameAside(const HeldFile& converted, const NativeString& reportPath)
{
    const NativeString folder = FolderPartOf(converted.FullPathName());
    for (unsigned attempt = 0;; ++attempt) {
        const NativeString name =
            LeftoverName(NameAfterLastSeparator(converted.FullPathName()), TemporaryNameNumber(), LeftoverKind::Written);
        const DWORD error = converted.RenameTo(folder + name);
        if (error == 0)
            return name;
        if ((error != AlreadyExistsCode && error != FileExistsCode) || attempt == 100)
            throw EInOutError(static_cast<int>(error), reportPath);
    }
}

// Flushes the entries of the report's folder: a handle to a folder flushes with the right to add a file to
// it, which the renames needed already. The original is under the report's name whatever this meets.
void FlushFolderOf(const NativeString& reportPath)
{
    const NativeString folderPath = FolderPartOf(reportPath).empty() ? NativeString(L".") : FolderPartOf(reportPath);
    const Handle folder(
        CreateFileW(folderPath.c_str(), FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr),
        folderPath);
    if (folder.Get() == INVALID_HANDLE_VALUE || !SystemCall().FlushFileBuffers(folder.Get())) {
        EInOutError failure(static_cast<int>(GetLastError()), reportPath);
        failure.SetOriginalKeptAs(reportPath);
        throw failure;
    }
}

}  // namespace

ComparisonResult RestoreBackup(const NativeString& reportPath, const NativeString& backupPath,
                               const RestoreComparison& compare)
{
    HeldFile converted(reportPath);
    // One file under both names has no separate original: opening it again would only meet the first open.
    if (converted.AlsoNamed(backupPath))
        throw EInOutError(SharingViolationCode, reportPath).WithCause(EInOutError::Cause::OneFileUnderBothNames);
    HeldFile original(backupPath);
    const ComparisonResult result = compare(original, original.Size(), converted);
    if (!result.matches && !result.incomplete)
        return result;

    // The file aside is named to the user as the report was, in the report's folder.
    const NativeString aside = FolderPartOf(reportPath) + RenameAside(converted, reportPath);
    if (const DWORD error = original.RenameTo(converted.FullPathName())) {
        EInOutError failure(static_cast<int>(error), reportPath);
        if (converted.RenameBack() != 0)
            failure.SetConvertedLeftAs(aside);
        throw failure;
    }
    if (const DWORD error = converted.Delete()) {
        // Each file back under its own name; one that cannot be is named.
        EInOutError failure(static_cast<int>(error), reportPath);
        if (original.RenameBack() != 0) {
            failure.SetOriginalKeptAs(reportPath);
            failure.SetConvertedLeftAs(aside);
        } else if (converted.RenameBack() != 0) {
            failure.SetConvertedLeftAs(aside);
        }
        throw failure;
    }
    converted.Close();
    original.Close();
    FlushFolderOf(reportPath);
    return result;
}

bool RemoveLeftoverIf(const NativeString& leftoverPath, const LeftoverCheck& holdsNothingElse)
{
    HeldFile leftover(leftoverPath);
    if (!holdsNothingElse([&leftover]() -> ByteSource& {
            leftover.Rewind();
            return leftover;
        }))
        return false;
    if (const DWORD error = leftover.Delete())
        throw EInOutError(static_cast<int>(error), leftoverPath);
    leftover.Close();
    FlushFolderOf(leftoverPath);
    return true;
}

bool RemoveSecondName(const NativeString&, const NativeString&) { return false; }
