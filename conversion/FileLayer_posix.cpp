// The file layer on POSIX systems. Two things Windows gives for free are built here:
// - a rename that never replaces: renameat2(RENAME_NOREPLACE), or link + unlink where the file system
//   does not offer it;
// - the sharing rule that stops a second run from renaming a file a first run holds open: every open file
//   carries a shared flock, and a rename first tries an exclusive one on the source. flock (not fcntl locks)
//   because it belongs to the open file, so a second run in the same process is stopped as well.
#include "FileLayer.h"

#include "InOutError.h"

#include <cerrno>
#include <cstdio>  // renameat2
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// errno values and the Windows error codes of the same meaning, which the messages and callers expect.
int WindowsCodeFor(int error)
{
    switch (error) {
    case ENOENT:        return 2;     // ERROR_FILE_NOT_FOUND
    case ENOTDIR:       return 3;     // ERROR_PATH_NOT_FOUND
    case ENAMETOOLONG:  return 3;     // ERROR_PATH_NOT_FOUND, as for the path-length check
    case EMFILE:
    case ENFILE:        return 4;     // ERROR_TOO_MANY_OPEN_FILES
    case EACCES:
    case EPERM:
    case EISDIR:        return 5;     // ERROR_ACCESS_DENIED (Windows refuses to open a folder as a file so)
    case EBADF:         return 6;     // ERROR_INVALID_HANDLE
    case ENOMEM:        return 8;     // ERROR_NOT_ENOUGH_MEMORY
    case EXDEV:         return 17;    // ERROR_NOT_SAME_DEVICE
    case EROFS:         return 19;    // ERROR_WRITE_PROTECT
    case ENXIO:
    case ENODEV:        return 55;    // ERROR_DEV_NOT_EXIST
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:   return 32;    // ERROR_SHARING_VIOLATION
    case EINVAL:        return 87;    // ERROR_INVALID_PARAMETER
    case EPIPE:         return 109;   // ERROR_BROKEN_PIPE
    case ENOSPC:
    case EDQUOT:        return 112;   // ERROR_DISK_FULL: for the user a full quota is a full disk
    case EEXIST:        return 183;   // ERROR_ALREADY_EXISTS
    case EFBIG:         return 223;   // ERROR_FILE_TOO_LARGE
    case EIO:           return 1117;  // ERROR_IO_DEVICE
    case ELOOP:         return 1921;  // ERROR_CANT_RESOLVE_FILENAME
    default:            return 31;    // ERROR_GEN_FAILURE: a device attached to the system is not functioning
    }
}

[[noreturn]] void ThrowLastError(const NativeString& path) { throw EInOutError(WindowsCodeFor(errno), path); }

// Characters of a UTF-8 path: every byte that is not a continuation byte (10xxxxxx) starts one.
std::size_t CharacterCount(const std::string& path)
{
    std::size_t characters = 0;
    for (unsigned char byte : path)
        if ((byte & 0xC0) != 0x80)
            ++characters;
    return characters;
}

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

    void Close()
    {
        if (value_ < 0)
            throw EInOutError(FileNotOpenCode, path_);
        const int closing = value_;
        value_ = -1;
        // Linux releases the descriptor even when close reports an error, so it is never closed twice.
        if (close(closing) != 0 && errno != EINTR)
            ThrowLastError(path_);
    }

private:
    int value_;
    NativeString path_;
};

// Opens `path` with a shared lock held for as long as it stays open (see the top of this file).
std::unique_ptr<Descriptor> OpenLocked(const NativeString& path, int flags)
{
    auto opened = std::make_unique<Descriptor>(open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666), path);
    if (opened->Get() < 0)
        ThrowLastError(path);
    // File systems without flock give nothing to protect with: only a lock held by someone else fails.
    if (flock(opened->Get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        ThrowLastError(path);
    return opened;
}

// Fails with 32 while any run holds `path` open. A source that cannot be opened here is left for the
// rename itself to report.
void RefuseIfHeldOpen(const NativeString& path)
{
    Descriptor probe(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY), path);
    if (probe.Get() >= 0 && flock(probe.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        ThrowLastError(path);
}

bool NoReplaceUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

void CheckPathLength(const NativeString& path)
{
    if (CharacterCount(path) > 259)
        throw EInOutError(PathTooLongCode, path);
}

void RenameNoReplace(const NativeString& from, const NativeString& to)
{
    RefuseIfHeldOpen(from);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (!NoReplaceUnsupported(errno))
        ThrowLastError(from);
    // link refuses an existing target just as RENAME_NOREPLACE does.
    if (link(from.c_str(), to.c_str()) != 0)
        ThrowLastError(from);
    if (unlink(from.c_str()) != 0) {
        const int error = errno;
        unlink(to.c_str());
        errno = error;
        ThrowLastError(from);
    }
}

struct InputFile::Impl {
    std::unique_ptr<Descriptor> file;
};

InputFile::InputFile(const NativeString& path) : impl_(nullptr)
{
    std::unique_ptr<Descriptor> file = OpenLocked(path, O_RDONLY);
    // Windows refuses to open a folder as a file; read() would only fail later.
    struct stat status;
    if (fstat(file->Get(), &status) != 0)
        ThrowLastError(path);
    if (S_ISDIR(status.st_mode))
        throw EInOutError(WindowsCodeFor(EISDIR), path);
    impl_ = new Impl{std::move(file)};
}

InputFile::~InputFile() { delete impl_; }

std::uint64_t InputFile::Size() const
{
    struct stat status;
    if (fstat(impl_->file->Get(), &status) != 0)
        ThrowLastError(impl_->file->Path());
    return static_cast<std::uint64_t>(status.st_size);
}

std::size_t InputFile::Read(char* buffer, std::size_t capacity)
{
    for (;;) {
        const ssize_t count = read(impl_->file->Get(), buffer, capacity);
        if (count >= 0)
            return static_cast<std::size_t>(count);
        if (errno != EINTR)
            ThrowLastError(impl_->file->Path());
    }
}

void InputFile::Close() { impl_->file->Close(); }

struct OutputFile::Impl {
    std::unique_ptr<Descriptor> file;
};

OutputFile::OutputFile(const NativeString& path)
    : impl_(new Impl{OpenLocked(path, O_WRONLY | O_CREAT | O_TRUNC)})
{
}

OutputFile::~OutputFile() { delete impl_; }

void OutputFile::Write(const char* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = write(impl_->file->Get(), data, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastError(impl_->file->Path());
        }
        data += written;
        count -= static_cast<std::size_t>(written);
    }
}

void OutputFile::Close() { impl_->file->Close(); }
