// The held folder and files on POSIX. Every name is reached through the folder's descriptor, never through
// a link; what a file was like when it was opened (device, inode, size, times, a read lease) decides later
// whether a name still holds it, unchanged.
#include "platform/HeldFile.h"

#include "base/ErrorCodes.h"
#include "base/PathSeparators.h"
#include "platform/PosixErrorCodes.h"
#include "platform/PosixFileAccess.h"
#include "platform/PosixFileHelpers.h"
#include "platform/SystemCalls.h"

#include <cerrno>
#include <cstdio>  // RENAME_EXCHANGE
#include <dirent.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

[[noreturn]] void ThrowError(int error, const NativeString& path) { throw SystemError(error, path); }

NameStep StepAfter(int result) { return result == 0 ? NameStep::Done() : NameStep(errno); }

}  // namespace

NameStep NameStep::Taken() { return NameStep(EEXIST); }

bool NameStep::NameTaken() const { return code_ == EEXIST; }

EInOutError NameStep::Failure(const NativeString& path) const
{
    if (code_ == EEXIST)
        return EInOutError(FileExistsCode, path);
    return SystemError(static_cast<int>(code_), path);
}

struct HeldFolder::System {
    Descriptor folder;
    NativeString path;
};

HeldFolder::HeldFolder(const NativeString& pathInIt)
{
    const int folder = SystemCall().openat(AT_FDCWD, FolderPart(pathInIt).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder < 0)
        ThrowError(errno, pathInIt);
    system_.reset(new System{Descriptor(folder, pathInIt), pathInIt});
}

HeldFolder::~HeldFolder() = default;

NativeString HeldFolder::PathOf(const NativeString& name) const
{
    return FolderPartWithSeparator(system_->path) + name;
}

NativeString HeldFolder::FreeName(const std::function<NativeString(std::uint64_t random)>& nameFor) const
{
    return FreeNameIn(system_->folder.Get(), nameFor);
}

NameStep HeldFolder::Exchange(const NativeString& first, const NativeString& second) const
{
    const int folder = system_->folder.Get();
    if (SystemCall().renameat2(folder, first.c_str(), folder, second.c_str(), RENAME_EXCHANGE) == 0)
        return NameStep::Done();
    return NameStep(errno, errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP);
}

NameStep HeldFolder::Flush() const
{
    if (SystemCall().fsync(system_->folder.Get()) != 0)
        return NameStep(errno);
    return NameStep::Done();
}

struct HeldFile::System {
    System(int folder, const NativeString& path, const NativeString& name)
        : folder(folder), file(Open(folder, path, name), path)
    {
    }

    // Looked at first: opening a FIFO would release a writer waiting for a reader, and opening a device may
    // act on it. Then opened without following a link at the name, and without blocking on a FIFO swapped
    // in meanwhile (the constructor looks again); the original's access time is kept where this process may.
    static int Open(int folder, const NativeString& path, const NativeString& name)
    {
        struct stat seen;
        if (SystemCall().fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
            ThrowError(errno, path);
        if (S_ISDIR(seen.st_mode))
            throw EInOutError(AccessDeniedCode, path).WithCause(EInOutError::Cause::IsFolder);
        if (!S_ISREG(seen.st_mode))
            throw EInOutError(AccessDeniedCode, path);  // a link, device, FIFO or socket
        const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        int file = SystemCall().openat(folder, name.c_str(), flags | O_NOATIME, 0);
        if (file < 0 && errno == EPERM)
            file = SystemCall().openat(folder, name.c_str(), flags, 0);
        if (file < 0 && errno == ELOOP)
            throw EInOutError(AccessDeniedCode, path);  // a link: not a regular file
        if (file < 0)
            ThrowError(errno, path);
        return file;
    }

    // The open file's count of names, size and times as its file system has them now: a FUSE file system
    // (bindfs, ntfs-3g) is asked again, where the kernel's copy can be stale, above all after a name was
    // removed through another of its names.
    bool StatusNow(struct stat& now) const
    {
        struct statx fresh;
        if (SystemCall().statx(file.Get(), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh) != 0)
            return false;
        now = opened;
        now.st_nlink = fresh.stx_nlink;
        now.st_size = static_cast<off_t>(fresh.stx_size);
        now.st_mtim = TimeOf(fresh.stx_mtime);
        now.st_ctim = TimeOf(fresh.stx_ctime);
        return true;
    }

    bool IsNamed(const NativeString& name) const
    {
        struct stat status;
        return SystemCall().fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
               status.st_dev == opened.st_dev && status.st_ino == opened.st_ino;
    }

    bool LostAName() const
    {
        struct stat now;
        return !StatusNow(now) || now.st_nlink < opened.st_nlink;
    }

    struct Access {
        bool ownerAndGroupKept = false;
        bool forOwnerAlone = false;
    };

    // Gives a copy written back what a converted file gets from its original: owner and group where this
    // process may, access list and user attributes. What cannot be given (a full disk, a list refused)
    // leaves the copy to its owner alone, never wider than the original.
    Access GiveAccessTo(const Descriptor& copy) const
    {
        try {
            const struct stat given = GiveAccessOf(file, opened, copy, true);
            return {given.st_uid == opened.st_uid && given.st_gid == opened.st_gid, false};
        } catch (const EInOutError&) {
            static_cast<void>(SystemCall().fremovexattr(copy.Get(), "system.posix_acl_access"));
            static_cast<void>(SystemCall().fchmod(copy.Get(), opened.st_mode & S_IRWXU));
            return {false, true};
        }
    }

    int folder;
    Descriptor file;
    struct stat opened = {};
    bool leased = false;
    std::uint64_t bytesRead = 0;
};

HeldFile::HeldFile(const HeldFolder& folder, const NativeString& path)
    : folder_(folder),
      path_(path),
      name_(NameAfterLastSeparator(path)),
      system_(std::make_unique<System>(folder.Held().folder.Get(), path, name_))
{
    const int file = system_->file.Get();
    if (SystemCall().fstat(file, &system_->opened) != 0 || !system_->StatusNow(system_->opened))
        ThrowError(errno, path_);
    if (!S_ISREG(system_->opened.st_mode))
        throw EInOutError(AccessDeniedCode, path_);
    // Another run of this program holds it (conversions keep a shared lock on what they have open).
    if (SystemCall().flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw EInOutError(SharingViolationCode, path_);
    // A read lease is refused while any program has the file open for writing, and broken when one opens it
    // so later. Without leases (not the owner, some file systems) the size and times decide.
    system_->leased = TakeReadLease(file, path_);
    const int flags = SystemCall().fcntl(file, F_GETFL, 0);
    if (flags < 0 || SystemCall().fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0)
        ThrowError(errno, path_);
}

HeldFile::~HeldFile() = default;

std::uint64_t HeldFile::Size() const { return static_cast<std::uint64_t>(system_->opened.st_size); }

std::size_t HeldFile::Read(char* buffer, std::size_t capacity)
{
    for (;;) {
        const ssize_t count = SystemCall().read(system_->file.Get(), buffer, capacity);
        if (count >= 0) {
            system_->bytesRead += static_cast<std::uint64_t>(count);
            CheckReadWithinSize(system_->bytesRead, Size(), path_);
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR)
            ThrowError(errno, path_);
    }
}

void HeldFile::Rewind()
{
    if (SystemCall().lseek(system_->file.Get(), 0, SEEK_SET) != 0)
        ThrowError(errno, path_);
    system_->bytesRead = 0;
}

bool HeldFile::IsNamed(const NativeString& name) const { return system_->IsNamed(name); }

bool HeldFile::Unchanged(bool compareChangeTime) const
{
    const struct stat& opened = system_->opened;
    struct stat now;
    if (!system_->StatusNow(now) || now.st_size != opened.st_size || !SameTime(now.st_mtim, opened.st_mtim))
        return false;
    if (compareChangeTime && !SameTime(now.st_ctim, opened.st_ctim))
        return false;
    return !system_->leased || SystemCall().fcntl(system_->file.Get(), F_GETLEASE, 0) == F_RDLCK;
}

NameStep HeldFile::MoveTo(const NativeString& from, const NativeString& to) const
{
    bool neitherStep = false;
    const int error = RenameNoReplaceAt(system_->folder, from, system_->folder, to, &neitherStep);
    return error == 0 ? NameStep::Done() : NameStep(error, neitherStep);
}

NameStep HeldFile::Remove(const NativeString& name)
{
    return StepAfter(SystemCall().unlinkat(system_->folder, name.c_str(), 0));
}

NameStep HeldFile::RemoveOnlyAsThisFile(const NativeString& name)
{
    const int error = RemoveNameIfItIs(system_->folder, name, system_->opened);
    return error == 0 ? NameStep::Done() : NameStep(error);
}

bool HeldFile::LostItsName() const
{
    if (system_->LostAName())
        return true;
    if (system_->opened.st_nlink != 1)
        return false;
    // Where the file system keeps a removed file that is still open under a hidden name (FUSE's
    // ".fuse_hidden...", as ntfs-3g), with its count unchanged, no other name of the folder may hold it.
    // The copy shares its place in the listing with the folder's descriptor: listed from the start.
    const int listed = SystemCall().dup(system_->folder);
    DIR* const entries = listed < 0 || SystemCall().lseek(listed, 0, SEEK_SET) != 0 ? nullptr : SystemCall().fdopendir(listed);
    if (entries == nullptr) {
        if (listed >= 0)
            SystemCall().close(listed);
        return false;
    }
    bool named = false;
    while (const dirent* entry = SystemCall().readdir(entries)) {
        const std::string name = entry->d_name;
        if (name.rfind(".fuse_hidden", 0) != 0 && name != "." && name != ".." && system_->IsNamed(name))
            named = true;
    }
    SystemCall().closedir(entries);
    return !named;
}

bool HeldFile::LostAName() const { return system_->LostAName(); }

bool HeldFile::Nameless() const
{
    struct stat now;
    return system_->StatusNow(now) && now.st_nlink == 0;
}

HeldFile::Copy HeldFile::WriteCopy(const NativeString& name) const
{
    const int folder = system_->folder;
    const struct stat& opened = system_->opened;
    const int copy = SystemCall().openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (copy < 0)
        return {};
    Descriptor written(copy, path_);
    const System::Access access = system_->GiveAccessTo(written);
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t count = SystemCall().pread(system_->file.Get(), buffer, sizeof buffer, at);
        if (count < 0 && errno == EINTR)
            continue;
        // A file that grew since it was compared is not the one to write back; nor is one that never ends.
        if (count < 0 || static_cast<std::uint64_t>(at + count) > Size() ||
            (count > 0 && SystemCall().write(copy, buffer, static_cast<std::size_t>(count)) != count)) {
            SystemCall().unlinkat(folder, name.c_str(), 0);
            return {};
        }
        if (count == 0)
            break;
        at += count;
    }
    // As cp -p keeps them: on a file that now belongs to another user or group, set-ID bits would run a
    // program as that one. Set after the bytes, whose writing takes them away.
    struct stat now;
    if (access.ownerAndGroupKept && (opened.st_mode & 07000) != 0 && SystemCall().fstat(copy, &now) == 0)
        static_cast<void>(SystemCall().fchmod(copy, (now.st_mode & 0777) | (opened.st_mode & 07000)));
    const struct timespec times[2] = {opened.st_atim, opened.st_mtim};
    static_cast<void>(SystemCall().futimens(copy, times));
    if (SystemCall().fsync(copy) != 0) {
        SystemCall().unlinkat(folder, name.c_str(), 0);
        return {};
    }
    return {true, access.forOwnerAlone};
}

NameStep HeldFile::Flush() const
{
    if (SystemCall().fsync(system_->file.Get()) != 0)
        return NameStep(errno);
    return NameStep::Done();
}

bool RemoveIfSecondNameOf(const HeldFolder& heldFolder, const NativeString& otherName, const NativeString& fileName)
{
    const int folder = heldFolder.Held().folder.Get();
    struct stat file, other;
    if (SystemCall().fstatat(folder, fileName.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 ||
        SystemCall().fstatat(folder, otherName.c_str(), &other, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(file.st_mode) || file.st_dev != other.st_dev || file.st_ino != other.st_ino)
        return false;
    if (const int error = RemoveNameIfItIs(folder, otherName, file))
        ThrowError(error, heldFolder.PathOf(otherName));
    if (const NameStep flushed = heldFolder.Flush(); !flushed.Succeeded())
        throw flushed.Failure(heldFolder.PathOf(otherName));
    return true;
}

unsigned long ThisProcessNumber() { return static_cast<unsigned long>(getpid()); }

bool RenamesMayLeaveSecondNames() { return true; }

bool SwapsNamesInOneStep() { return true; }
