// The file layer on POSIX systems. What Windows's sharing rules give for free is built here:
// - a rename that never replaces: renameat2(RENAME_NOREPLACE), or link + unlink where the file system
//   does not offer it;
// - no second run renames a file that a first run holds open: every open file carries a shared flock, and
//   a rename first turns its own into an exclusive one. flock (not fcntl locks) because it belongs to the
//   open file, so a second run in the same process is stopped as well;
// - no other program writes a file while a run reads it: an input holds a read lease, which the system
//   refuses while anyone has the file open for writing and breaks when anyone opens it so. Where no lease
//   is to be had (some network file systems; a run by neither the owner nor root), a change of size,
//   modification or change time between the open and the end is taken for a write;
// - a folder, or a link on the way to it, swapped during a run cannot send a file elsewhere: each file's
//   folder is opened once, and every later step names the file relative to it.
#include "platform/FileLayer.h"

#include "base/InOutError.h"
#include "base/PathSeparators.h"
#include "base/Utf8Characters.h"
#include "platform/PosixFileHelpers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>  // renameat2
#include <fcntl.h>
#include <linux/capability.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

int WindowsCodeFor(int error)
{
    switch (error) {
    case ENOENT:
        return FileNotFoundCode;
    case ENOTDIR:
        return PathNotFoundCode;
    case ENAMETOOLONG:
        return PathNotFoundCode;  // as for the path-length check
    case EMFILE:
    case ENFILE:
        return TooManyOpenFilesCode;
    case EACCES:
    case EPERM:
    case EISDIR:
        return AccessDeniedCode;  // Windows refuses to open a folder as a file so
    case EBADF:
        return InvalidHandleCode;
    case ENOMEM:
        return NotEnoughMemoryCode;
    case EXDEV:
        return NotSameDeviceCode;
    case EROFS:
        return WriteProtectCode;
    case ENXIO:
    case ENODEV:
        return DeviceNotExistCode;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
        return SharingViolationCode;
    case EINVAL:
        return InvalidParameterCode;
    case EPIPE:
        return BrokenPipeCode;
    case ENOSPC:
    case EDQUOT:
        return DiskFullCode;  // for the user a full quota is a full disk
    case EEXIST:
        return AlreadyExistsCode;
    case EFBIG:
        return FileTooLargeCode;
    case ENOTSUP:
        return NotSupportedCode;  // e.g. access control lists where none are kept
    case EIO:
        return IoDeviceCode;
    case ELOOP:
        return CannotResolveFileNameCode;
    default:
        return GeneralFailureCode;  // a device attached to the system is not functioning
    }
}

void Descriptor::Close()
{
    if (value_ < 0)
        throw EInOutError(FileNotOpenCode, path_);
    const int closing = value_;
    value_ = -1;
    // Linux releases the descriptor even when close reports an error, so it is never closed twice.
    if (close(closing) != 0 && errno != EINTR)
        throw EInOutError(WindowsCodeFor(errno), path_);
}

std::string FolderPart(const NativeString& path)
{
    const std::size_t slash = LastSeparator(path);
    return slash == NativeString::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

namespace {

[[noreturn]] void ThrowLastError(const NativeString& path) { throw EInOutError(WindowsCodeFor(errno), path); }

// What Windows answers for anything that is not a file it can convert: access denied.
[[noreturn]] void RefuseAsNotARegularFile(const NativeString& path) { throw EInOutError(AccessDeniedCode, path); }

struct stat StatusOf(const Descriptor& file)
{
    struct stat status;
    if (fstat(file.Get(), &status) != 0)
        ThrowLastError(file.Path());
    return status;
}

bool SameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Takes a shared lock on an open file, held for as long as it stays open (see the top of this file).
// File systems without flock give nothing to protect with: only a lock held by someone else fails.
void LockShared(const Descriptor& file)
{
    if (flock(file.Get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        ThrowLastError(file.Path());
}

// A file's folder, opened once, and the file's name in it: "a/b/R.AMB" is "a/b" and "R.AMB", "R.AMB" is
// "." and "R.AMB". Every step on the file names it relative to this folder.
struct Place {
    std::string folderPath;
    std::shared_ptr<Descriptor> folder;
    std::string name;
};

// The place of `path`; the folder is `known`'s when the path names the same folder, else opened here. A
// path ending in a separator names no file: refused with 5, as opening a folder as a file is.
Place PlaceOf(const NativeString& path, const Place* known)
{
    if (!path.empty() && IsFolderSeparator(path.back()))
        RefuseAsNotARegularFile(path);
    Place place;
    place.folderPath = FolderPart(path);
    place.name = NameAfterLastSeparator(path);
    if (known && known->folderPath == place.folderPath) {
        place.folder = known->folder;
    } else {
        place.folder =
            std::make_shared<Descriptor>(open(place.folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), path);
        if (place.folder->Get() < 0)
            ThrowLastError(path);
    }
    return place;
}

// Whether the name in the place is the file of `status`: itself, or with `throughLink` a link to it too
// (a report may be a link, which its rename moves).
bool StillNamed(const Place& place, const struct stat& status, bool throughLink = false)
{
    struct stat named;
    return fstatat(place.folder->Get(), place.name.c_str(), &named, throughLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(named, status);
}

bool NoReplaceUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

void MoveNoReplace(const Place& from, const Place& to, const NativeString& path)
{
    errno = RenameNoReplaceAt(from.folder->Get(), from.name, to.folder->Get(), to.name);
    if (errno != 0)
        ThrowLastError(path);
}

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

namespace {

// Whether this process may give a file to another user (root, or the capability alone).
bool MayGiveFilesAway()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capget, &header, data) == 0 && (data[0].effective & (1u << CAP_CHOWN)) != 0;
}

const char AccessListName[] = "system.posix_acl_access";

bool AttributesUnsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

// The value of a file's extended attribute; nothing when it has none, or its file system keeps none.
std::optional<std::string> AttributeOf(const Descriptor& file, const char* name)
{
    for (;;) {
        const ssize_t size = fgetxattr(file.Get(), name, nullptr, 0);
        if (size < 0) {
            if (errno == ENODATA || AttributesUnsupported(errno))
                return std::nullopt;
            ThrowLastError(file.Path());
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t read = fgetxattr(file.Get(), name, &value[0], value.size());
        if (read >= 0) {
            value.resize(static_cast<std::size_t>(read));
            return value;
        }
        if (errno != ERANGE)  // grown meanwhile: ask again
            ThrowLastError(file.Path());
    }
}

// The names of a file's extended attributes, each ended by a NUL.
std::string AttributeNames(const Descriptor& file)
{
    for (;;) {
        const ssize_t size = flistxattr(file.Get(), nullptr, 0);
        if (size < 0) {
            if (AttributesUnsupported(errno))
                return std::string();
            ThrowLastError(file.Path());
        }
        std::string names(static_cast<std::size_t>(size), '\0');
        const ssize_t read = flistxattr(file.Get(), &names[0], names.size());
        if (read >= 0) {
            names.resize(static_cast<std::size_t>(read));
            return names;
        }
        if (errno != ERANGE)
            ThrowLastError(file.Path());
    }
}

void SetAttribute(const Descriptor& file, const std::string& name, const std::string& value)
{
    if (fsetxattr(file.Get(), name.c_str(), value.data(), value.size(), 0) != 0)
        ThrowLastError(file.Path());
}

// An access control list as the system stores it: a 4-byte version, then 8-byte entries of a 16-bit tag,
// 16-bit permissions and a 32-bit id, little-endian. Takes every right from the entry of the file's own
// group, for a file whose group is not the original's.
void TakeOwningGroupRights(std::string& accessList)
{
    const unsigned owningGroupTag = 0x04;
    for (std::size_t entry = 4; entry + 8 <= accessList.size(); entry += 8) {
        const unsigned tag = static_cast<unsigned char>(accessList[entry]) |
                             static_cast<unsigned>(static_cast<unsigned char>(accessList[entry + 1])) << 8;
        if (tag == owningGroupTag)
            accessList[entry + 2] = accessList[entry + 3] = '\0';
    }
}

// Gives a new file what its original allows, before the first byte is written: owner and group where this
// process may, then the access control list, or the permission bits where the original has none, and the
// user attributes. Group rights only when the group is the original's, so that the file never opens to
// users the original kept out; nothing from the folder's default list, which the system added at creation.
// The file was created 0600, and a default list's entries are masked by that, so it is never wider than
// the original, even for a moment.
void GiveAccessOf(const Descriptor& original, const struct stat& originalStatus, const Descriptor& file,
                  bool ownerMayChange)
{
    // Only root may give a file away; anyone may choose one of their own groups. Refusals are expected.
    if (fchown(file.Get(), originalStatus.st_uid, originalStatus.st_gid) != 0 &&
        fchown(file.Get(), static_cast<uid_t>(-1), originalStatus.st_gid) != 0) {
        // Neither was allowed: the file keeps this process's group, and its group bits go below.
    }
    const struct stat status = StatusOf(file);
    if (status.st_uid != originalStatus.st_uid && !ownerMayChange)
        throw EInOutError(InvalidOwnerCode, file.Path());
    const bool groupKept = status.st_gid == originalStatus.st_gid;

    std::optional<std::string> accessList = AttributeOf(original, AccessListName);
    if (accessList) {
        if (!groupKept)
            TakeOwningGroupRights(*accessList);
        SetAttribute(file, AccessListName, *accessList);  // sets the permission bits to match
    } else {
        if (fremovexattr(file.Get(), AccessListName) != 0 && errno != ENODATA && !AttributesUnsupported(errno))
            ThrowLastError(file.Path());
        mode_t mode = originalStatus.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
        if (!groupKept)
            mode &= ~S_IRWXG;
        // A file system without permission bits (FAT) refuses; the file then keeps its narrow creation mode.
        static_cast<void>(fchmod(file.Get(), mode));
    }

    const std::string names = AttributeNames(original);
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        if (name.compare(0, 5, "user.") != 0)
            continue;
        if (const std::optional<std::string> value = AttributeOf(original, name.c_str()))
            SetAttribute(file, name, *value);
    }
}

}  // namespace

bool NameIsTaken(const NativeString& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

void CheckPathLength(const NativeString& path)
{
    if (Utf8CharacterCount(path) > MaximumPathLength)
        throw EInOutError(PathNotFoundCode, path);
}

struct InputFile::Impl {
    Place place;
    std::unique_ptr<Descriptor> file;
    struct stat status;  // as opened; size and times as of the run's own rename, without a lease
    bool leased = false;
    bool changedWhenClosed = false;
    bool writtenBeforeRename = false;  // without a lease: its size or modification time moved before a rename

    // Whether another program may have written the open file: a broken lease, or without one a changed
    // size or time.
    bool Changed() const
    {
        if (leased)
            return fcntl(file->Get(), F_GETLEASE) != F_RDLCK;
        const struct stat now = StatusOf(*file);
        return writtenBeforeRename || now.st_size != status.st_size || !SameTime(now.st_mtim, status.st_mtim) ||
               !SameTime(now.st_ctim, status.st_ctim);
    }
};

InputFile::InputFile(const NativeString& path) : impl_(std::make_unique<Impl>())
{
    impl_->place = PlaceOf(path, nullptr);
    const int folder = impl_->place.folder->Get();
    const char* name = impl_->place.name.c_str();
    // Looked at before it is opened: opening a FIFO would release a writer waiting for a reader, and
    // opening a device may act on it. Opened non-blocking, and looked at again, should it be swapped meanwhile.
    struct stat seen;
    if (fstatat(folder, name, &seen, 0) != 0)
        ThrowLastError(path);
    if (!S_ISREG(seen.st_mode))
        RefuseAsNotARegularFile(path);
    impl_->file =
        std::make_unique<Descriptor>(openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY), path);
    if (impl_->file->Get() < 0)
        ThrowLastError(path);
    LockShared(*impl_->file);
    impl_->status = StatusOf(*impl_->file);
    if (!S_ISREG(impl_->status.st_mode))
        RefuseAsNotARegularFile(path);
    impl_->leased = TakeReadLease(impl_->file->Get(), path);
    if (fcntl(impl_->file->Get(), F_SETFL, 0) != 0)
        ThrowLastError(path);
}

InputFile::~InputFile() = default;

void InputFile::RenameNoReplace(const NativeString& newPath)
{
    Impl& impl = *impl_;
    const int file = impl.file->Get();
    // A second run that holds the file keeps it where it is: its shared lock refuses this exclusive one.
    if (flock(file, LOCK_EX | LOCK_NB) == 0)
        flock(file, LOCK_SH | LOCK_NB);  // others may go on reading it
    else if (errno == EWOULDBLOCK)
        ThrowLastError(impl.file->Path());
    // Another program may have saved a file of its own under the name (by a rename of its own): that file
    // is not this run's to move.
    if (!StillNamed(impl.place, impl.status, true))
        throw EInOutError(SharingViolationCode, impl.file->Path());
    Place target = PlaceOf(newPath, &impl.place);
    MoveNoReplace(impl.place, target, impl.file->Path());
    // It may have done so in the moment before the move: the move is undone, so that its file keeps its name.
    if (!StillNamed(target, impl.status, true)) {
        EInOutError failure(SharingViolationCode, newPath);
        try {
            MoveNoReplace(target, impl.place, newPath);
        } catch (const EInOutError&) {
            failure.SetOriginalKeptAs(newPath);
        }
        throw failure;
    }
    impl.place = std::move(target);
    if (!impl.leased) {
        // The rename changed the change time; a write before it shows in the size or modification time,
        // and CheckUnchanged reports it.
        const struct stat now = StatusOf(*impl.file);
        if (now.st_size != impl.status.st_size || !SameTime(now.st_mtim, impl.status.st_mtim))
            impl.writtenBeforeRename = true;
        else
            impl.status = now;
    }
}

bool InputFile::OwnerCanBeKept() const { return impl_->status.st_uid == geteuid() || MayGiveFilesAway(); }

// As taken when the file was opened (or at the run's own rename): a write since then is found by the lease or
// the end-of-run comparison, not by asking again.
std::uint64_t InputFile::Size() const { return static_cast<std::uint64_t>(impl_->status.st_size); }

std::size_t InputFile::Read(char* buffer, std::size_t capacity)
{
    for (;;) {
        const ssize_t count = read(impl_->file->Get(), buffer, capacity);
        if (count >= 0) {
            // A writer waits for a broken lease to be given up: this run fails at once and lets it go on.
            if (impl_->leased && impl_->Changed())
                throw EInOutError(SharingViolationCode, impl_->file->Path());
            bytesRead_ += static_cast<std::uint64_t>(count);
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR)
            ThrowLastError(impl_->file->Path());
    }
}

void InputFile::Close()
{
    if (impl_->file->Get() >= 0)
        impl_->changedWhenClosed = impl_->Changed();
    impl_->file->Close();
}

void InputFile::CheckUnchanged() const
{
    if (impl_->file->Get() >= 0 ? impl_->Changed() : impl_->changedWhenClosed)
        throw EInOutError(SharingViolationCode, impl_->file->Path());
}

struct OutputFile::Impl {
    Place place;
    std::unique_ptr<Descriptor> file;
    struct stat status;
};

// A failure after the file was created closes it on the way out (impl_ goes with the constructor).
OutputFile::OutputFile(const NativeString& path, const InputFile& original, bool ownerMayChange)
    : impl_(std::make_unique<Impl>())
{
    impl_->place = PlaceOf(path, &original.impl_->place);
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    impl_->file = std::make_unique<Descriptor>(
        openat(impl_->place.folder->Get(), impl_->place.name.c_str(), flags, S_IRUSR | S_IWUSR), path);
    if (impl_->file->Get() < 0) {
        if (errno == EEXIST)
            throw EInOutError(FileExistsCode, path);
        ThrowLastError(path);
    }
    LockShared(*impl_->file);
    GiveAccessOf(*original.impl_->file, original.impl_->status, *impl_->file, ownerMayChange);
    impl_->status = StatusOf(*impl_->file);
}

OutputFile::~OutputFile() = default;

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

void OutputFile::CheckStillNamed() const
{
    if (!StillNamed(impl_->place, impl_->status))
        throw EInOutError(SharingViolationCode, impl_->file->Path());
}

bool OutputFile::Discard() noexcept
{
    if (impl_->file->Get() >= 0) {
        try {
            impl_->file->Close();
        } catch (const EInOutError&) {
            // The file goes all the same: what it failed to keep no longer matters.
        }
    }
    // Between the look and the removal another program could still swap the name; nothing closes that
    // gap, and it can only cost that program the file it has just put there.
    if (!StillNamed(impl_->place, impl_->status))
        return true;
    return unlinkat(impl_->place.folder->Get(), impl_->place.name.c_str(), 0) == 0;
}
