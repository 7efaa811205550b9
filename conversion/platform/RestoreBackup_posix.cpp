// Restoring a backup on POSIX. Both names are reached through their folder's descriptor, never through a
// link. The two names are swapped in one step (renameat2 RENAME_EXCHANGE), so the original is under one
// of them at every moment; the converted file, then under the backup name, is removed only once both names
// are seen to hold the very files that were compared, unchanged. Where the file system cannot swap (FUSE,
// ntfs-3g), the converted file goes aside under a new name of its own first and the backup is renamed
// back without replacing: the original is still under one of its two names at every moment, and nothing
// is removed that was not seen to be the compared file.
// The restore is done once the restored file and the folder are on stable storage.
#include "platform/RestoreBackup.h"

#include "base/InOutError.h"
#include "base/PathSeparators.h"
#include "platform/PosixFileAccess.h"
#include "platform/PosixErrorCodes.h"
#include "platform/PosixFileHelpers.h"

#include <cerrno>
#include <cstdio>  // renameat2
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowError(int error, const NativeString& path) { throw SystemError(error, path); }

// The report or its backup, held open from the comparison to the end. Its name in the folder and what the
// file was like when it was opened decide later whether the name still holds it, unchanged.
class HeldFile final : public ByteSource {
public:
    HeldFile(int folder, const NativeString& path)
        : path_(path), name_(NameAfterLastSeparator(path)), file_(Open(folder), path)
    {
        if (fstat(file_.Get(), &opened_) != 0 || !StatusNow(opened_))
            ThrowError(errno, path_);
        if (!S_ISREG(opened_.st_mode))
            throw EInOutError(AccessDeniedCode, path_);
        // Another run of this program holds it (conversions keep a shared lock on what they have open).
        if (flock(file_.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            throw EInOutError(SharingViolationCode, path_);
        // A read lease is refused while any program has the file open for writing, and broken when one
        // opens it so later. Without leases (not the owner, some file systems) the size and times decide.
        leased_ = TakeReadLease(file_.Get(), path_);
        const int flags = fcntl(file_.Get(), F_GETFL);
        if (flags < 0 || fcntl(file_.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            ThrowError(errno, path_);
    }

    std::size_t Read(char* buffer, std::size_t capacity) override
    {
        for (;;) {
            const ssize_t count = read(file_.Get(), buffer, capacity);
            if (count >= 0) {
                bytesRead_ += static_cast<std::uint64_t>(count);
                CheckReadWithinSize(bytesRead_, Size(), path_);
                return static_cast<std::size_t>(count);
            }
            if (errno != EINTR)
                ThrowError(errno, path_);
        }
    }

    // Reads again from the start: the comparison the other way round reads both files again.
    void Rewind()
    {
        if (lseek(file_.Get(), 0, SEEK_SET) != 0)
            ThrowError(errno, path_);
        bytesRead_ = 0;
    }

    // Removes `name` in the folder, only as another name of this very file; 0 or the errno value.
    int RemoveOtherName(int folder, const std::string& name) const { return RemoveNameIfItIs(folder, name, opened_); }

    std::uint64_t Size() const { return static_cast<std::uint64_t>(opened_.st_size); }
    const std::string& Name() const { return name_; }
    int Get() const { return file_.Get(); }

    // Whether a name of the file was removed since it was opened: its count of names fell. Told by the
    // open file itself, whatever names now stand where.
    bool LostAName() const
    {
        struct stat now;
        return !StatusNow(now) || now.st_nlink < opened_.st_nlink;
    }
    // The same, for a file that had one name in the folder: where the file system keeps a removed file that
    // is still open under a hidden name (FUSE's ".fuse_hidden...", as ntfs-3g), with its count unchanged,
    // no other name of the folder may hold it.
    bool LostItsName(int folder) const
    {
        if (LostAName())
            return true;
        if (opened_.st_nlink != 1)
            return false;
        const int listed = dup(folder);
        DIR* const entries = listed < 0 ? nullptr : fdopendir(listed);
        if (entries == nullptr) {
            if (listed >= 0)
                close(listed);
            return false;
        }
        rewinddir(entries);
        bool named = false;
        while (const dirent* entry = readdir(entries)) {
            const std::string name = entry->d_name;
            if (name.rfind(".fuse_hidden", 0) != 0 && name != "." && name != ".." && IsNamed(folder, name))
                named = true;
        }
        closedir(entries);
        return !named;
    }
    // Whether the file has no name left: removed, though this run still holds it open.
    bool Nameless() const
    {
        struct stat now;
        return StatusNow(now) && now.st_nlink == 0;
    }

    // How a copy written back came out: whether it was written, and whether it could be given the
    // original's access (else only its owner has rights to it).
    struct Copy {
        bool written = false;
        bool forOwnerAlone = false;
    };

    // Writes the file's bytes, as it holds them, into a new file `name` of the folder (never over one),
    // with the original's access as a converted file gets it, its set-ID bits where owner and group stay
    // the original's, and its times.
    Copy WriteCopy(int folder, const std::string& name) const
    {
        const int copy = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (copy < 0)
            return {};
        Descriptor written(copy, path_);
        const Access access = GiveAccessTo(written);
        char buffer[65536];
        off_t at = 0;
        for (;;) {
            const ssize_t count = pread(file_.Get(), buffer, sizeof buffer, at);
            if (count < 0 && errno == EINTR)
                continue;
            // A file that grew since it was compared is not the one to write back; nor is one that never ends.
            if (count < 0 || static_cast<std::uint64_t>(at + count) > Size() ||
                (count > 0 && write(copy, buffer, static_cast<std::size_t>(count)) != count)) {
                unlinkat(folder, name.c_str(), 0);
                return {};
            }
            if (count == 0)
                break;
            at += count;
        }
        // As cp -p keeps them: on a file that now belongs to another user or group, set-ID bits would run
        // a program as that one. Set after the bytes, whose writing takes them away.
        struct stat now;
        if (access.ownerAndGroupKept && (opened_.st_mode & 07000) != 0 && fstat(copy, &now) == 0)
            static_cast<void>(fchmod(copy, (now.st_mode & 0777) | (opened_.st_mode & 07000)));
        const struct timespec times[2] = {opened_.st_atim, opened_.st_mtim};
        static_cast<void>(futimens(copy, times));
        if (SystemCall().fsync(copy) != 0) {
            unlinkat(folder, name.c_str(), 0);
            return {};
        }
        return {true, access.forOwnerAlone};
    }

    // Whether `name` in the folder is this very file (not a link to it).
    bool IsNamed(int folder, const std::string& name) const
    {
        struct stat status;
        return fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_dev == opened_.st_dev &&
               status.st_ino == opened_.st_ino;
    }

    // Whether nothing was written to it since it was opened, nor opened for writing while leased. The
    // change time is compared only before the names are swapped: the swap itself sets it.
    bool Unchanged(bool compareChangeTime) const
    {
        struct stat now;
        if (!StatusNow(now) || now.st_size != opened_.st_size || !SameTime(now.st_mtim, opened_.st_mtim))
            return false;
        if (compareChangeTime && !SameTime(now.st_ctim, opened_.st_ctim))
            return false;
        return !leased_ || fcntl(file_.Get(), F_GETLEASE) == F_RDLCK;
    }

private:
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
            const struct stat given = GiveAccessOf(file_, opened_, copy, true);
            return {given.st_uid == opened_.st_uid && given.st_gid == opened_.st_gid, false};
        } catch (const EInOutError&) {
            static_cast<void>(fremovexattr(copy.Get(), "system.posix_acl_access"));
            static_cast<void>(fchmod(copy.Get(), opened_.st_mode & S_IRWXU));
            return {false, true};
        }
    }

    // The open file's count of names, size and times as its file system has them now: a FUSE file system
    // (bindfs, ntfs-3g) is asked again, where the kernel's copy can be stale, above all after a name was
    // removed through another of its names.
    bool StatusNow(struct stat& now) const
    {
        struct statx fresh;
        if (statx(file_.Get(), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh) != 0)
            return false;
        now = opened_;
        now.st_nlink = fresh.stx_nlink;
        now.st_size = static_cast<off_t>(fresh.stx_size);
        now.st_mtim = TimeOf(fresh.stx_mtime);
        now.st_ctim = TimeOf(fresh.stx_ctime);
        return true;
    }

    // Looked at first: opening a FIFO would release a writer waiting for a reader, and opening a device may
    // act on it. Then opened without following a link at the name, and without blocking on a FIFO swapped
    // in meanwhile (the constructor looks again); the original's access time is kept where this process may.
    int Open(int folder) const
    {
        struct stat seen;
        if (fstatat(folder, name_.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
            ThrowError(errno, path_);
        if (S_ISDIR(seen.st_mode))
            throw EInOutError(AccessDeniedCode, path_).WithCause(EInOutError::Cause::IsFolder);
        if (!S_ISREG(seen.st_mode))
            throw EInOutError(AccessDeniedCode, path_);  // a link, device, FIFO or socket
        const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        int file = openat(folder, name_.c_str(), flags | O_NOATIME);
        if (file < 0 && errno == EPERM)
            file = openat(folder, name_.c_str(), flags);
        if (file < 0 && errno == ELOOP)
            throw EInOutError(AccessDeniedCode, path_);  // a link: not a regular file
        if (file < 0)
            ThrowError(errno, path_);
        return file;
    }

    NativeString path_;
    std::string name_;
    Descriptor file_;
    struct stat opened_ = {};
    bool leased_ = false;
    std::uint64_t bytesRead_ = 0;  // by Read
};

// After the removal of a name that was seen to hold the converted file: proves through the two open files
// that the removal took the converted file and left the original. Another program may have put the
// original under that name in the moment between the look and the removal; the original, should it have
// lost its last name so, is written back from the file this run still holds, under the name it was opened
// by, `originalPath` (or a new name when that is taken), and the restore fails with 32, naming where the
// original is, and saying so when only its owner has rights to it.
void ProveRemoval(int folder, const HeldFile& converted, const HeldFile& original, const NativeString& originalPath)
{
    if (converted.LostItsName(folder) && !original.LostAName())
        return;
    EInOutError failure(SharingViolationCode, originalPath);
    if (original.Nameless()) {
        const std::size_t separator = LastSeparator(originalPath);
        const NativeString folderPart =
            separator == NativeString::npos ? NativeString() : originalPath.substr(0, separator + 1);
        HeldFile::Copy copy = original.WriteCopy(folder, original.Name());
        if (copy.written) {
            failure.SetOriginalKeptAs(originalPath);
        } else {
            for (unsigned attempt = 0; attempt < 100 && !copy.written; ++attempt) {
                char name[40];
                std::snprintf(name, sizeof name, "~JK%08lX%u.old", static_cast<unsigned long>(getpid()), attempt);
                copy = original.WriteCopy(folder, name);
                if (copy.written)
                    failure.SetOriginalKeptAs(folderPart + name);
            }
        }
        if (copy.written && copy.forOwnerAlone)
            failure.SetOriginalForOwnerAlone();
    }
    throw failure;
}

// Flushes the folder when the restore fails: the names a failure put back, or left as they stand, are as
// stable as those of a restore that passed, so that a power cut after the failure's line changes nothing.
class FolderFlushedOnFailure {
public:
    explicit FolderFlushedOnFailure(int folder) : folder_(folder), failuresBefore_(std::uncaught_exceptions()) {}
    ~FolderFlushedOnFailure()
    {
        if (std::uncaught_exceptions() > failuresBefore_)
            SystemCall().fsync(folder_);
    }
    FolderFlushedOnFailure(const FolderFlushedOnFailure&) = delete;
    FolderFlushedOnFailure& operator=(const FolderFlushedOnFailure&) = delete;

private:
    int folder_;
    int failuresBefore_;
};

// The folder that holds `path`, opened: every step of a restore names its files relative to it.
int OpenFolderOf(const NativeString& path)
{
    const int folder = open(FolderPart(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        ThrowError(errno, path);
    return folder;
}

bool SwapNames(int folder, const std::string& first, const std::string& second)
{
    return renameat2(folder, first.c_str(), folder, second.c_str(), RENAME_EXCHANGE) == 0;
}

// Puts the restored file and the folder's entries on stable storage; the original is under the report's
// name whatever this meets.
void FlushRestored(const HeldFile& restored, const Descriptor& folder, const NativeString& reportPath)
{
    const bool flushed = SystemCall().fsync(restored.Get()) == 0 && SystemCall().fsync(folder.Get()) == 0;
    if (!flushed) {
        EInOutError failure = SystemError(errno, reportPath);
        failure.SetOriginalKeptAs(reportPath);
        throw failure;
    }
}

bool Moved(int folder, const std::string& from, const std::string& to)
{
    return RenameNoReplaceAt(folder, from, folder, to) == 0;
}

// Renames the converted file to a name of the run's own in the folder, one that no file has; returns that name.
std::string MoveAside(int folder, const HeldFile& converted, const NativeString& reportPath)
{
    for (unsigned attempt = 0;; ++attempt) {
        const std::string name = FreeLeftoverName(folder, converted.Name(), LeftoverKind::Written);
        bool neitherStep = false;
        const int error = name.empty() ? EEXIST : RenameNoReplaceAt(folder, converted.Name(), folder, name, &neitherStep);
        if (error == 0)
            return name;
        if (neitherStep)
            throw SystemError(error, reportPath).WithCause(EInOutError::Cause::NoRenameWithoutReplace);
        if (error != EEXIST || attempt == 100)
            ThrowError(error, reportPath);
    }
}

// The steps without a swap: aside, back, look, remove. A surprise on the way puts each file back under its
// name; what cannot be put back is named in the error.
void RestoreWithoutSwap(int folder, const HeldFile& converted, const HeldFile& original, const NativeString& reportPath,
                        const NativeString& backupPath)
{
    const std::string aside = MoveAside(folder, converted, reportPath);
    const std::size_t separator = LastSeparator(reportPath);
    const NativeString asidePath =
        (separator == NativeString::npos ? NativeString() : reportPath.substr(0, separator + 1)) + aside;
    EInOutError failure(SharingViolationCode, reportPath);
    if (converted.IsNamed(folder, aside)) {
        const int error = RenameNoReplaceAt(folder, original.Name(), folder, converted.Name());
        if (error == 0) {
            const bool asCompared = original.IsNamed(folder, converted.Name()) && converted.IsNamed(folder, aside) &&
                                    converted.Unchanged(false) && original.Unchanged(false);
            if (asCompared && unlinkat(folder, aside.c_str(), 0) == 0) {
                ProveRemoval(folder, converted, original, backupPath);
                return;
            }
            failure = asCompared ? SystemError(errno, reportPath) : EInOutError(SharingViolationCode, reportPath);
            // The original goes back to the backup name, as it was.
            if (!Moved(folder, converted.Name(), original.Name())) {
                failure.SetOriginalKeptAs(reportPath);
                failure.SetConvertedLeftAs(asidePath);
                throw failure;
            }
        } else {
            // A file that came under the report's name meanwhile: a new file's name is taken (80).
            failure = error == EEXIST ? EInOutError(FileExistsCode, reportPath) : SystemError(error, reportPath);
        }
    }
    // The file aside goes back to the report's name, whatever it is now: it was moved from there.
    if (!Moved(folder, aside, converted.Name()))
        failure.SetConvertedLeftAs(asidePath);
    throw failure;
}

// With the original under the report's name and its conversion under the backup's: removes the conversion,
// only while each name is seen to hold the very file compared, unchanged since, and proves the removal
// (`originalPath`: the path the original was opened by). Returns false, with errno set, when it removed
// nothing: 0 when the names no longer hold what was compared.
bool RemoveConversionAtBackupName(int folder, const HeldFile& conversion, const HeldFile& original,
                                  const std::string& reportName, const NativeString& backupPath,
                                  const NativeString& originalPath)
{
    const std::string backupName = NameAfterLastSeparator(backupPath);
    const bool asCompared = original.IsNamed(folder, reportName) && conversion.IsNamed(folder, backupName) &&
                            conversion.Unchanged(false) && original.Unchanged(false);
    if (!asCompared) {
        errno = 0;
        return false;
    }
    if (unlinkat(folder, backupName.c_str(), 0) != 0)
        return false;
    ProveRemoval(folder, conversion, original, originalPath);
    return true;
}

}  // namespace

ComparisonResult RestoreBackup(const NativeString& reportPath, const NativeString& backupPath,
                               const RestoreComparison& compare)
{
    const Descriptor folder(OpenFolderOf(reportPath), reportPath);
    HeldFile converted(folder.Get(), reportPath);
    const FolderFlushedOnFailure flushedOnFailure(folder.Get());
    const std::string backupName = NameAfterLastSeparator(backupPath);
    // One file under both names: a rename by link and unlink (where the file system cannot rename without
    // replacing) was stopped between its two steps. The file is whole under the report's name; the backup's
    // name goes, only as another name of that very file.
    if (converted.IsNamed(folder.Get(), backupName)) {
        if (const int error = converted.RemoveOtherName(folder.Get(), backupName))
            ThrowError(error, backupPath);
        if (!converted.IsNamed(folder.Get(), converted.Name()))
            throw EInOutError(SharingViolationCode, reportPath);
        FlushRestored(converted, folder, reportPath);
        return ComparisonResult();
    }
    HeldFile original(folder.Get(), backupPath);
    const ComparisonResult result = compare(original, original.Size(), converted);
    if (!result.matches && !result.incomplete) {
        // A restore stopped between its swap and its removal left the original under the report's name and
        // its conversion under the backup's: only the conversion is left to remove.
        converted.Rewind();
        original.Rewind();
        const ComparisonResult otherWay = compare(converted, converted.Size(), original);
        if (!otherWay.matches && !otherWay.incomplete)
            return result;
        if (!converted.Unchanged(true) || !original.Unchanged(true))
            throw EInOutError(SharingViolationCode, reportPath);
        if (!RemoveConversionAtBackupName(folder.Get(), original, converted, converted.Name(), backupPath, reportPath))
            throw errno == 0 ? EInOutError(SharingViolationCode, reportPath) : SystemError(errno, reportPath);
        FlushRestored(converted, folder, reportPath);
        return otherWay;
    }

    // Another program may have moved, replaced or written either since they were compared.
    if (!converted.IsNamed(folder.Get(), converted.Name()) || !original.IsNamed(folder.Get(), original.Name()) ||
        !converted.Unchanged(true) || !original.Unchanged(true))
        throw EInOutError(SharingViolationCode, reportPath);
    if (!SwapNames(folder.Get(), converted.Name(), original.Name())) {
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            ThrowError(errno, reportPath);
        RestoreWithoutSwap(folder.Get(), converted, original, reportPath, backupPath);
        FlushRestored(original, folder, reportPath);
        return result;
    }
    // Between the comparison and the swap is a moment no look can close: look again, and swap back when
    // another program acted in it, so that each name again holds what it held.
    if (RemoveConversionAtBackupName(folder.Get(), converted, original, converted.Name(), backupPath, backupPath)) {
        FlushRestored(original, folder, reportPath);
        return result;
    }
    EInOutError failure = errno != 0 ? SystemError(errno, reportPath) : EInOutError(SharingViolationCode, reportPath);
    if (!SwapNames(folder.Get(), converted.Name(), original.Name()) && original.IsNamed(folder.Get(), converted.Name()))
        failure.SetOriginalKeptAs(reportPath);
    throw failure;
}

bool RemoveLeftoverIf(const NativeString& leftoverPath, const LeftoverCheck& holdsNothingElse)
{
    const Descriptor folder(OpenFolderOf(leftoverPath), leftoverPath);
    HeldFile leftover(folder.Get(), leftoverPath);
    if (!holdsNothingElse([&leftover]() -> ByteSource& {
            leftover.Rewind();
            return leftover;
        }))
        return false;
    if (!leftover.Unchanged(true))
        throw EInOutError(SharingViolationCode, leftoverPath);
    if (const int error = leftover.RemoveOtherName(folder.Get(), leftover.Name()))
        ThrowError(error, leftoverPath);
    if (SystemCall().fsync(folder.Get()) != 0)
        ThrowError(errno, leftoverPath);
    return true;
}

bool RemoveSecondName(const NativeString& otherName, const NativeString& filePath)
{
    const Descriptor folder(OpenFolderOf(filePath), filePath);
    struct stat file, other;
    if (fstatat(folder.Get(), NameAfterLastSeparator(filePath).c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 ||
        fstatat(folder.Get(), NameAfterLastSeparator(otherName).c_str(), &other, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(file.st_mode) || file.st_dev != other.st_dev || file.st_ino != other.st_ino)
        return false;
    if (const int error = RemoveNameIfItIs(folder.Get(), NameAfterLastSeparator(otherName), file))
        ThrowError(error, otherName);
    if (SystemCall().fsync(folder.Get()) != 0)
        ThrowError(errno, otherName);
    return true;
}
