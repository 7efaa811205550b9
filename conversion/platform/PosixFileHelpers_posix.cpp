#include "platform/PosixFileHelpers.h"

#include "base/InOutError.h"
#include "base/PathSeparators.h"
#include "platform/PosixErrorCodes.h"
#include "platform/SystemCalls.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>  // renameat2
#include <fcntl.h>
#include <sys/random.h>
#include <sys/vfs.h>

void Descriptor::Close()
{
    if (value_ < 0)
        throw EInOutError(FileNotOpenCode, path_);
    const int closing = value_;
    value_ = -1;
    // Linux releases the descriptor even when close reports an error, so it is never closed twice.
    if (SystemCall().close(closing) != 0 && errno != EINTR)
        throw SystemError(errno, path_);
}

void CheckReadWithinSize(std::uint64_t readSoFar, std::uint64_t size, const NativeString& path)
{
    if (readSoFar > size)
        throw EInOutError(ReadBeyondEndCode, path);
}

struct stat StatusOf(const Descriptor& file)
{
    struct stat status;
    if (SystemCall().fstat(file.Get(), &status) != 0)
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

std::string FreeNameIn(int folder, const std::function<std::string(std::uint64_t random)>& nameFor)
{
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t random = 0;
        if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            break;
        const std::string name = nameFor(random);
        struct stat taken;
        if (SystemCall().fstatat(folder, name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            return name;
    }
    return std::string();
}

std::string FreeLeftoverName(int folder, const std::string& ownerName, LeftoverKind kind)
{
    const std::string owner = LeftoverOwner(ownerName).value_or(ownerName);
    return FreeNameIn(folder, [&](std::uint64_t random) { return LeftoverName(owner, random, kind); });
}

int RemoveNameIfItIs(int folder, const std::string& name, const struct stat& file,
                     const std::optional<WrittenBytes>& onlyThese)
{
    const std::string aside = FreeLeftoverName(folder, name, LeftoverKind::Removed);
    if (aside.empty())
        return EEXIST;
    // Never over a file, where the file system can refuse; the name is unguessable where it cannot.
    if (SystemCall().renameat2(folder, name.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) != 0 &&
        (!NoReplaceUnsupported(errno) || SystemCall().renameat(folder, name.c_str(), folder, aside.c_str()) != 0))
        return errno;
    struct stat moved;
    if (SystemCall().fstatat(folder, aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && moved.st_dev == file.st_dev &&
        moved.st_ino == file.st_ino) {
        if (onlyThese && (moved.st_size != onlyThese->size ||
                          (onlyThese->modified && !SameTime(moved.st_mtim, *onlyThese->modified)))) {
            // Written into by another program: its bytes are not the run's to remove.
            SystemCall().renameat2(folder, aside.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
            return EBUSY;
        }
        if (SystemCall().unlinkat(folder, aside.c_str(), 0) == 0)
            return 0;
        const int error = errno;
        SystemCall().renameat(folder, aside.c_str(), folder, name.c_str());
        return error;
    }
    // Not the file that was meant: another program's, put under the name since. It goes back, never over a
    // file that took the name again: by a rename that does not replace, or where the file system has none, by
    // a link (which a user other than the file's owner may not make where links are protected).
    if (SystemCall().renameat2(folder, aside.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!NoReplaceUnsupported(errno) || SystemCall().linkat(folder, aside.c_str(), folder, name.c_str(), 0) != 0)
        return EBUSY;
    SystemCall().unlinkat(folder, aside.c_str(), 0);
    return 0;
}

int RenameNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to, bool* neitherStep)
{
    if (SystemCall().renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!NoReplaceUnsupported(errno))
        return errno;
    // link refuses an existing target just as RENAME_NOREPLACE does.
    if (SystemCall().linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) {
        const int error = errno;
        // vfat says EPERM, a FUSE file system without links ENOSYS; a plain rename could replace a file.
        if (neitherStep != nullptr)
            *neitherStep = error == EPERM || error == ENOSYS || error == EOPNOTSUPP;
        return error;
    }
    struct stat linked;
    if (SystemCall().fstatat(toFolder, to.c_str(), &linked, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    // Another program may have saved a file of its own under the old name since the link (an editor saving
    // by rename): only the very file linked loses that name. Either way the file is under the new name.
    const int error = RemoveNameIfItIs(fromFolder, from, linked);
    if (error != 0 && error != EBUSY)
        RemoveNameIfItIs(toFolder, to, linked);  // the old name still holds it: no second name left behind
    return error;
}

namespace {

// Whether the file is on a network share whose client grants a lease only as far as its server handed it
// a delegation (NFS 4) or an oplock (SMB): it answers EAGAIN to every other lease, whoever has the file
// open, and many servers hand out none.
bool LeaseOnlyWithTheServers(int descriptor)
{
    const long nfs = 0x6969;       // NFS_SUPER_MAGIC
    const long smb1 = 0xFF534D42;  // CIFS_MAGIC_NUMBER
    const long smb2 = 0xFE534D42;  // SMB2_MAGIC_NUMBER
    struct statfs system;
    return SystemCall().fstatfs(descriptor, &system) == 0 &&
           (system.f_type == nfs || system.f_type == smb1 || system.f_type == smb2);
}

// A lease refused because someone has the file open (for writing; for a write lease at all) or mapped is a
// holder: 32. Only a file system or a process that leases are not for means no lease: none on this file
// system or leases turned off (EINVAL), no lock to be had (ENOLCK), not the file's owner (EACCES, EPERM).
// Anything else is a failure of its own.
bool LeaseRefusedForAHolder(int descriptor, int error, const NativeString& path)
{
    if (error == EINVAL || error == ENOLCK || error == EACCES || error == EPERM || error == ENOSYS ||
        error == EOPNOTSUPP)
        return false;
    if (error == EAGAIN && LeaseOnlyWithTheServers(descriptor))
        return false;
    if (error == EAGAIN)
        return true;
    throw SystemError(error, path);
}

// A broken lease is found by asking (F_GETLEASE), never through a signal: the default one, SIGIO, would end
// the whole process. So the lease's signal is SIGURG, which is ignored unless a program asks for it, and
// once the lease is held no signal is sent at all (no owner).
bool TakeLease(int descriptor, int type, const NativeString& path)
{
    if (SystemCall().fcntl(descriptor, F_SETSIG, SIGURG) != 0)
        return false;
    if (SystemCall().fcntl(descriptor, F_SETLEASE, type) != 0) {
        if (LeaseRefusedForAHolder(descriptor, errno, path))
            throw EInOutError(SharingViolationCode, path);
        return false;
    }
    if (SystemCall().fcntl(descriptor, F_SETOWN, 0) != 0) {
        SystemCall().fcntl(descriptor, F_SETLEASE, F_UNLCK);
        return false;
    }
    return true;
}

}  // namespace

bool TakeReadLease(int descriptor, const NativeString& path) { return TakeLease(descriptor, F_RDLCK, path); }

bool TakeWriteLease(int descriptor, const NativeString& path) { return TakeLease(descriptor, F_WRLCK, path); }
