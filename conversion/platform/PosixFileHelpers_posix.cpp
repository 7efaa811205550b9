#include "platform/PosixFileHelpers.h"

#include "base/InOutError.h"
#include "base/PathSeparators.h"
#include "platform/PosixErrorCodes.h"

#include <cerrno>
#include <csignal>
#include <cstdio>  // renameat2
#include <fcntl.h>

void ThrowLastError(const NativeString& path) { throw SystemError(errno, path); }

void Descriptor::Close()
{
    if (value_ < 0)
        throw EInOutError(FileNotOpenCode, path_);
    const int closing = value_;
    value_ = -1;
    // Linux releases the descriptor even when close reports an error, so it is never closed twice.
    if (close(closing) != 0 && errno != EINTR)
        throw SystemError(errno, path_);
}

struct stat StatusOf(const Descriptor& file)
{
    struct stat status;
    if (fstat(file.Get(), &status) != 0)
        ThrowLastError(file.Path());
    return status;
}

std::string FolderPart(const NativeString& path)
{
    const std::size_t slash = LastSeparator(path);
    return slash == NativeString::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

namespace {

bool NoReplaceUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

int RenameNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to)
{
    if (renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!NoReplaceUnsupported(errno))
        return errno;
    // link refuses an existing target just as RENAME_NOREPLACE does.
    if (linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0)
        return errno;
    if (unlinkat(fromFolder, from.c_str(), 0) != 0) {
        const int error = errno;
        unlinkat(toFolder, to.c_str(), 0);
        return error;
    }
    return 0;
}

// A broken lease is found by asking (F_GETLEASE), never through a signal: the default one, SIGIO, would end
// the whole process. So the lease's signal is SIGURG, which is ignored unless a program asks for it, and
// once the lease is held no signal is sent at all (no owner).
bool TakeReadLease(int descriptor, const NativeString& path)
{
    if (fcntl(descriptor, F_SETSIG, SIGURG) != 0)
        return false;
    if (fcntl(descriptor, F_SETLEASE, F_RDLCK) != 0) {
        if (errno == EAGAIN)
            throw EInOutError(SharingViolationCode, path);
        return false;
    }
    if (fcntl(descriptor, F_SETOWN, 0) != 0) {
        fcntl(descriptor, F_SETLEASE, F_UNLCK);
        return false;
    }
    return true;
}
