// Restoring a backup on Windows. Both files are opened once, with read and delete access and read sharing
// only: from then on no other program can write, rename or delete either, and every step acts on those
// handles, never on a name. The check reads through them; then the converted file is renamed aside to a
// temporary name in the folder, the backup renamed to the report's name, and the converted file deleted
// through its handle. The original is under one of its two names at every moment, and a failure on the
// way renames each back. ReplaceFileW is not used: it gives the replacement the replaced file's security
// and creation time, and the restored file must be the backup as it was.
#include "platform/RestoreBackup.h"

#include "base/InOutError.h"

#include <cstring>
#include <cwchar>
#include <vector>
#include <windows.h>

namespace {

// The path up to and with its last separator: where a new name in the same folder goes.
NativeString FolderPartOf(const NativeString& path)
{
    const std::size_t separator = path.find_last_of(L"\\/:");
    return separator == NativeString::npos ? NativeString() : path.substr(0, separator + 1);
}

// The report or its backup, held open from the check to the end.
class HeldFile final : public ByteSource {
public:
    explicit HeldFile(const NativeString& path) : path_(path)
    {
        // Windows would open "A.AMB." as A.AMB: the names restored would not be the files'.
        if (!path.empty() && (path.back() == L'.' || path.back() == L' '))
            throw EInOutError(ERROR_INVALID_NAME, path_);
        // Another program that has the file open for writing (or at all, without sharing it) fails this
        // open with 32. A link or junction at the name is opened as itself, and refused.
        handle_ = CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE)
            ThrowLastError();
        BY_HANDLE_FILE_INFORMATION information;
        if (!GetFileInformationByHandle(handle_, &information))
            ThrowLastError();
        if (GetFileType(handle_) != FILE_TYPE_DISK ||
            (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            throw EInOutError(AccessDeniedCode, path_);
        size_ = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    }
    ~HeldFile() { CloseHandle(handle_); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    std::size_t Read(char* buffer, std::size_t capacity) override
    {
        const std::size_t largest = 1u << 30;
        DWORD count = 0;
        if (!ReadFile(handle_, buffer, static_cast<DWORD>(capacity < largest ? capacity : largest), &count, nullptr))
            ThrowLastError();
        return count;
    }

    std::uint64_t Size() const { return size_; }
    const NativeString& Path() const { return path_; }

    // Renames the open file; never replaces another file. The name is a path as the caller gave it (the
    // system resolves it as it resolves the path the file was opened by).
    bool RenameTo(const NativeString& name)
    {
        const DWORD nameBytes = static_cast<DWORD>(name.size() * sizeof(wchar_t));
        std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
        FILE_RENAME_INFO* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        info->ReplaceIfExists = FALSE;
        info->RootDirectory = nullptr;
        info->FileNameLength = nameBytes;
        std::memcpy(info->FileName, name.data(), nameBytes);
        return SetFileInformationByHandle(handle_, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
    }

    // Marks the open file for deletion: it goes when this handle is closed.
    bool Delete()
    {
        FILE_DISPOSITION_INFO info = {};
        info.DeleteFile = TRUE;
        return SetFileInformationByHandle(handle_, FileDispositionInfo, &info, sizeof info) != 0;
    }

    [[noreturn]] void ThrowLastError() const { throw EInOutError(static_cast<int>(GetLastError()), path_); }

private:
    NativeString path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::uint64_t size_ = 0;
};

// Renames the converted file to a name of its own in the folder, one that no file has; returns that path.
NativeString RenameAside(HeldFile& converted)
{
    for (unsigned attempt = 0;; ++attempt) {
        wchar_t name[32];
        std::swprintf(name, 32, L"~JK%08lX%u.tmp", static_cast<unsigned long>(GetCurrentProcessId()), attempt);
        const NativeString aside = FolderPartOf(converted.Path()) + name;
        if (converted.RenameTo(aside))
            return aside;
        const DWORD error = GetLastError();
        if ((error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) || attempt == 100)
            converted.ThrowLastError();
    }
}

}  // namespace

ConversionCheck RestoreBackup(const NativeString& reportPath, const NativeString& backupPath, const RestoreCheck& check)
{
    HeldFile converted(reportPath);
    HeldFile original(backupPath);
    const ConversionCheck result = check(original, original.Size(), converted);
    if (!result.matches && !result.incomplete)
        return result;

    const NativeString aside = RenameAside(converted);
    if (!original.RenameTo(converted.Path())) {
        EInOutError failure(static_cast<int>(GetLastError()), reportPath);
        if (!converted.RenameTo(converted.Path()))
            failure.SetConvertedLeftAs(aside);
        throw failure;
    }
    if (!converted.Delete()) {
        // Each file back under its own name; one that cannot be is named.
        EInOutError failure(static_cast<int>(GetLastError()), reportPath);
        if (!original.RenameTo(original.Path())) {
            failure.SetOriginalKeptAs(reportPath);
            failure.SetConvertedLeftAs(aside);
        } else if (!converted.RenameTo(converted.Path())) {
            failure.SetConvertedLeftAs(aside);
        }
        throw failure;
    }
    return result;
}
