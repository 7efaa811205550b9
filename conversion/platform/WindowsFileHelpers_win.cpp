#include "platform/WindowsFileHelpers.h"

#include "base/InOutError.h"
#include "platform/SystemCalls.h"

#include <cstring>

EInOutError LastError(const NativeString& path) { return EInOutError(static_cast<int>(GetLastError()), path); }

void ThrowLastError(const NativeString& path) { throw LastError(path); }

Handle::~Handle()
{
    if (value_ != INVALID_HANDLE_VALUE)
        SystemCall().CloseHandle(value_);
}

void Handle::Close()
{
    if (value_ == INVALID_HANDLE_VALUE)
        throw EInOutError(FileNotOpenCode, path_);
    const HANDLE closing = value_;
    value_ = INVALID_HANDLE_VALUE;
    if (!SystemCall().CloseHandle(closing))
        ThrowLastError(path_);
}

std::unique_ptr<Handle> OpenHandle(const NativeString& path, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    auto opened = std::make_unique<Handle>(
        SystemCall().CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr), path);
    if (opened->Get() == INVALID_HANDLE_VALUE)
        ThrowLastError(path);
    return opened;
}

void RefuseNameWindowsChanges(const NativeString& path)
{
    if (!path.empty() && (path.back() == L'.' || path.back() == L' '))
        throw EInOutError(InvalidNameCode, path);
}

void RefuseAsNotARegularFile(const NativeString& path) { throw EInOutError(AccessDeniedCode, path); }

EInOutError TellingAFolder(EInOutError failure, const NativeString& path)
{
    const DWORD attributes = SystemCall().GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        failure.WithCause(EInOutError::Cause::IsFolder);
    return failure;
}

BY_HANDLE_FILE_INFORMATION RequireRegularFile(const Handle& file)
{
    if (SystemCall().GetFileType(file.Get()) != FILE_TYPE_DISK)
        RefuseAsNotARegularFile(file.Path());
    BY_HANDLE_FILE_INFORMATION information;
    if (!SystemCall().GetFileInformationByHandle(file.Get(), &information))
        ThrowLastError(file.Path());
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw EInOutError(AccessDeniedCode, file.Path()).WithCause(EInOutError::Cause::IsFolder);
    return information;
}

DWORD ClampedCount(std::size_t count)
{
    const std::size_t largest = 1u << 30;
    return static_cast<DWORD>(count < largest ? count : largest);
}

NativeString FullPath(const NativeString& path)
{
    std::wstring full;
    for (;;) {
        const DWORD size = static_cast<DWORD>(full.size());
        const DWORD length = SystemCall().GetFullPathNameW(path.c_str(), size, size ? &full[0] : nullptr, nullptr);
        if (length == 0)
            ThrowLastError(path);
        if (length < size) {
            full.resize(length);
            return full;
        }
        // The room it needs: asked first, and again when the current folder took a longer name in between.
        full.resize(length);
    }
}

// FILE_RENAME_INFO followed by the new name: the structure's size and the name's offset differ between
// 32-bit and 64-bit Windows (4 and 8 byte handles), so both come from the compiler, never from numbers.
static_assert(offsetof(FILE_RENAME_INFO, FileName) == (sizeof(void*) == 8 ? 20 : 12),
              "FILE_RENAME_INFO is not laid out as Windows expects");

DWORD RenameByHandle(const Handle& file, const NativeString& fullPath)
{
    const std::size_t nameBytes = fullPath.size() * sizeof(wchar_t);
    const DWORD size = static_cast<DWORD>(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t));
    // operator new aligns for any type, the handle in the structure included.
    const std::unique_ptr<FILE_RENAME_INFO, void (*)(FILE_RENAME_INFO*)> info(
        static_cast<FILE_RENAME_INFO*>(::operator new(size)),
        [](FILE_RENAME_INFO* renameInfo) { ::operator delete(renameInfo); });
    std::memset(info.get(), 0, size);
    info->ReplaceIfExists = FALSE;  // never replace: a taken name fails with AlreadyExistsCode
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, fullPath.c_str(), nameBytes);
    if (!SystemCall().SetFileInformationByHandle(file.Get(), FileRenameInfo, info.get(), size))
        return static_cast<DWORD>(LastError(file.Path()).Code());
    return 0;
}

DWORD MarkForDeletion(const Handle& file)
{
    FILE_DISPOSITION_INFO info = {};
    info.DeleteFile = TRUE;
    if (!SystemCall().SetFileInformationByHandle(file.Get(), FileDispositionInfo, &info, sizeof info))
        return static_cast<DWORD>(LastError(file.Path()).Code());
    return 0;
}

std::uint64_t TemporaryNameNumber()
{
    static std::uint64_t calls = 0;
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    return (static_cast<std::uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15ull) ^
           (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40) ^ ++calls;
}
