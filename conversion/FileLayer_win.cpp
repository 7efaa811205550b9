// The file layer on Windows: the system's own sharing rules (read sharing only) keep a second run from
// renaming or writing a file that a run holds open, and MoveFileExW without flags never replaces.
#include "FileLayer.h"

#include "InOutError.h"

#include <memory>
#include <windows.h>

namespace {

const std::size_t MaximumPathLength = 259;

[[noreturn]] void ThrowLastError(const NativeString& path)
{
    throw EInOutError(static_cast<int>(GetLastError()), path);
}

// A handle that is closed when it goes out of scope, so a run that stops early leaves nothing open.
class Handle {
public:
    Handle(HANDLE value, const NativeString& path) : value_(value), path_(path) {}
    ~Handle()
    {
        if (value_ != INVALID_HANDLE_VALUE)
            CloseHandle(value_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE Get() const { return value_; }
    const NativeString& Path() const { return path_; }

    void Close()
    {
        if (value_ == INVALID_HANDLE_VALUE)
            throw EInOutError(FileNotOpenCode, path_);
        const HANDLE closing = value_;
        value_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(closing))
            ThrowLastError(path_);
    }

private:
    HANDLE value_;
    NativeString path_;
};

std::unique_ptr<Handle> OpenShareRead(const NativeString& path, DWORD access, DWORD disposition)
{
    auto opened = std::make_unique<Handle>(
        CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
        path);
    if (opened->Get() == INVALID_HANDLE_VALUE)
        ThrowLastError(path);
    return opened;
}

// ReadFile and WriteFile take a DWORD count; a run never asks for more than this at once.
DWORD ClampedCount(std::size_t count)
{
    const std::size_t largest = 1u << 30;
    return static_cast<DWORD>(count < largest ? count : largest);
}

}  // namespace

void CheckPathLength(const NativeString& path)
{
    if (path.size() > MaximumPathLength)
        throw EInOutError(PathTooLongCode, path);
}

void RenameNoReplace(const NativeString& from, const NativeString& to)
{
    if (!MoveFileExW(from.c_str(), to.c_str(), 0))
        ThrowLastError(from);
}

struct InputFile::Impl {
    std::unique_ptr<Handle> file;
};

InputFile::InputFile(const NativeString& path)
    : impl_(new Impl{OpenShareRead(path, GENERIC_READ, OPEN_EXISTING)})
{
}

InputFile::~InputFile() { delete impl_; }

std::uint64_t InputFile::Size() const
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(impl_->file->Get(), &size))
        ThrowLastError(impl_->file->Path());
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t InputFile::Read(char* buffer, std::size_t capacity)
{
    DWORD count = 0;
    if (!ReadFile(impl_->file->Get(), buffer, ClampedCount(capacity), &count, nullptr))
        ThrowLastError(impl_->file->Path());
    return count;
}

void InputFile::Close() { impl_->file->Close(); }

struct OutputFile::Impl {
    std::unique_ptr<Handle> file;
};

namespace {

std::unique_ptr<Handle> CreateOutput(const NativeString& path)
{
    std::unique_ptr<Handle> file = OpenShareRead(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (GetFileType(file->Get()) == FILE_TYPE_UNKNOWN)
        throw EInOutError(UnknownHandleTypeCode, path);  // the handle is closed on the way out
    return file;
}

}  // namespace

OutputFile::OutputFile(const NativeString& path) : impl_(new Impl{CreateOutput(path)}) {}

OutputFile::~OutputFile() { delete impl_; }

void OutputFile::Write(const char* data, std::size_t count)
{
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(impl_->file->Get(), data, ClampedCount(count), &written, nullptr))
            ThrowLastError(impl_->file->Path());
        if (written == 0)
            throw EInOutError(ERROR_WRITE_FAULT, impl_->file->Path());  // would otherwise loop for ever
        data += written;
        count -= written;
    }
}

void OutputFile::Close() { impl_->file->Close(); }
