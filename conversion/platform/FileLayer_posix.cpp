// The file layer on POSIX systems. What Windows's sharing rules give for free is built here:
// - a rename that never replaces: renameat2(RENAME_NOREPLACE), or link + unlink where the file system
//   does not offer it;
// - no second run renames a file that a first run holds open: every open file carries a shared flock, and
//   a rename first turns its own into an exclusive one. flock (not fcntl locks) because it belongs to the
//   open file, so a second run in the same process is stopped as well;
// - no other program writes a file while a run reads it: an input holds a read lease, which the system
//   refuses while anyone has the file open for writing and breaks when anyone opens it so. A change of
//   size, modification or change time between the open and the end is taken for a write as well, with a
//   lease or without one (some network file systems give none, nor do they to a run by neither the owner
//   nor root; FUSE grants one that a write underneath never breaks);
// - a folder, or a link on the way to it, swapped during a run cannot send a file elsewhere: each file's
//   folder is opened once, and every later step names the file relative to it;
// - what a run reports done is on stable storage: fsync of the new file, then of the folder that holds its
//   name and the backup's.
#include "platform/FileLayer.h"

#include "base/InOutError.h"
#include "base/PathSeparators.h"
#include "platform/PosixErrorCodes.h"
#include "platform/PosixFileAccess.h"
#include "platform/PosixFileHelpers.h"
#include "platform/SystemCalls.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <climits>  // PATH_MAX
#include <cstdlib>  // realpath
#include <dirent.h>
#include <fcntl.h>  // sync_file_range
#include <memory>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>  // makedev
#include <unistd.h>

namespace {

// What Windows answers for anything that is not a file it can convert: access denied; a folder is named
// as one in the hint.
[[noreturn]] void RefuseAsNotARegularFile(const NativeString& path, mode_t type = 0)
{
    EInOutError refusal(AccessDeniedCode, path);
    if (S_ISDIR(type))
        refusal.WithCause(EInOutError::Cause::IsFolder);
    throw refusal;
}

bool SameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Takes a shared lock on an open file, held for as long as it stays open (see the top of this file).
// File systems without flock give nothing to protect with: only a lock held by someone else fails.
void LockShared(const Descriptor& file)
{
    if (SystemCall().flock(file.Get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        ThrowLastError(file.Path());
}

// A file's folder, opened once, and the file's name in it: "a/b/R.AMB" is "a/b" and "R.AMB", "R.AMB" is
// "." and "R.AMB". Every step on the file names it relative to this folder.
struct Place {
    std::string folderPath;
    std::shared_ptr<Descriptor> folder;
    std::string name;
};

// A folder opened for reading, so that its entries can be flushed; one that may be searched but not listed
// is opened as a path only, and flushed through the file system instead (see FlushFolderOf).
int OpenFolder(const std::string& folderPath)
{
    const int folder = SystemCall().openat(AT_FDCWD, folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder >= 0 || errno != EACCES)
        return folder;
    return SystemCall().openat(AT_FDCWD, folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
}

// Puts the entries of a file's folder on stable storage. A folder opened as a path only cannot be flushed
// on its own: the whole file system that holds `file` is.
void FlushFolderOf(const Place& place, const Descriptor& file)
{
    if (SystemCall().fsync(place.folder->Get()) != 0 && (errno != EBADF || SystemCall().syncfs(file.Get()) != 0))
        ThrowLastError(file.Path());
}

void WriteOutFile(const Descriptor& file)
{
    const unsigned int waitForAll = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (SystemCall().sync_file_range(file.Get(), 0, 0, waitForAll) != 0)
        ThrowLastError(file.Path());
}

void FlushFile(const Descriptor& file)
{
    if (SystemCall().fsync(file.Get()) != 0)
        ThrowLastError(file.Path());
}

// The folder the last file was found in, kept for the next one: a batch names the files of a folder one
// after the other. It is taken again only while its path still names it, which is what opening the path
// anew would give; held open, it cannot be removed and its number given to another folder meanwhile.
class LastFolder {
public:
    std::shared_ptr<Descriptor> Open(const std::string& folderPath, const NativeString& path)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        struct stat named;
        if (folder_ && folderPath == folderPath_ &&
            SystemCall().fstatat(AT_FDCWD, folderPath.c_str(), &named, 0) == 0 && SameFile(named, status_))
            return folder_;
        auto folder = std::make_shared<Descriptor>(OpenFolder(folderPath), path);
        if (folder->Get() < 0)
            ThrowLastError(path);
        if (SystemCall().fstat(folder->Get(), &status_) == 0) {
            folder_ = folder;
            folderPath_ = folderPath;
        } else {
            folder_.reset();
        }
        return folder;
    }

private:
    std::mutex mutex_;
    std::shared_ptr<Descriptor> folder_;
    std::string folderPath_;
    struct stat status_;
};

LastFolder lastFolder;

// The place of `path`; the folder is `known`'s when the path names the same folder. A path ending in a
// separator names no file: refused with 5, as opening a folder as a file is.
Place PlaceOf(const NativeString& path, const Place* known)
{
    if (!path.empty() && IsFolderSeparator(path.back()))
        RefuseAsNotARegularFile(path, S_IFDIR);
    Place place;
    place.folderPath = FolderPart(path);
    place.name = NameAfterLastSeparator(path);
    if (known && known->folderPath == place.folderPath)
        place.folder = known->folder;
    else
        place.folder = lastFolder.Open(place.folderPath, path);
    return place;
}

// Whether the name in the place is the file of `status` itself: a link to it is not (renaming the link
// would move the link and leave the file where it is).
bool StillNamed(const Place& place, const struct stat& status)
{
    struct stat named;
    return SystemCall().fstatat(place.folder->Get(), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(named, status);
}

// A name step that failed because a folder has the name says so: "a file of that name exists" would mislead.
EInOutError TellingAFolder(EInOutError failure, const Place& place)
{
    struct stat named;
    if (SystemCall().fstatat(place.folder->Get(), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(named.st_mode))
        failure.WithCause(EInOutError::Cause::IsFolder);
    return failure;
}

// The full path of an open file as the system knows it, or empty. Read from what is open, so no link is
// resolved a second time; without /proc the path is resolved anew, and the caller checks it against the file.
std::string PathOfOpenFile(const Descriptor& file)
{
    const std::string ownEntry = "/proc/self/fd/" + std::to_string(file.Get());
    std::string path(PATH_MAX, '\0');
    const ssize_t length = SystemCall().readlink(ownEntry.c_str(), &path[0], path.size());
    if (length > 0 && static_cast<std::size_t>(length) < path.size() && path[0] == '/') {
        path.resize(static_cast<std::size_t>(length));
        return path;
    }
    char* resolved = SystemCall().realpath(file.Path().c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    path = resolved;
    free(resolved);
    return path;
}

// The place where an open file, reached through a link, lives: its folder opened, and that folder's entry
// found to be this very file. A file moved or removed since it was opened (or whose path cannot be told)
// fails with 32, as another program's change does: the run never goes on with a name that is not the file.
Place PlaceOfOpenFile(const Descriptor& file, const struct stat& status, std::string& path)
{
    path = PathOfOpenFile(file);
    if (path.empty())
        throw EInOutError(SharingViolationCode, file.Path());
    Place place = PlaceOf(path, nullptr);
    if (!StillNamed(place, status))
        throw EInOutError(SharingViolationCode, file.Path());
    return place;
}

void MoveNoReplace(const Place& from, const Place& to, const NativeString& path)
{
    bool neitherStep = false;
    const int error = RenameNoReplaceAt(from.folder->Get(), from.name, to.folder->Get(), to.name, &neitherStep);
    if (error == 0)
        return;
    EInOutError failure = SystemError(error, path);
    if (neitherStep)
        failure.WithCause(EInOutError::Cause::NoRenameWithoutReplace);
    throw failure;
}

// The status of a name itself: a link is looked at, not followed. False with errno set where it fails.
bool StatusOfName(const NativeString& path, struct stat& status)
{
    return SystemCall().fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

bool NameIsTaken(const NativeString& path)
{
    struct stat status;
    return StatusOfName(path, status) || (errno != ENOENT && errno != ENOTDIR);
}

bool NamesHoldOneFile(const NativeString& one, const NativeString& other)
{
    struct stat first, second;
    return StatusOfName(one, first) && StatusOfName(other, second) && S_ISREG(first.st_mode) && SameFile(first, second);
}

std::vector<NativeString> NamesBeside(const NativeString& path, const NativeString& beginning)
{
    std::vector<NativeString> found;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(SystemCall().opendir(FolderPart(path).c_str()), SystemCall().closedir);
    if (!folder)
        return found;
    while (const dirent* entry = SystemCall().readdir(folder.get())) {
        if (std::string(entry->d_name).rfind(beginning, 0) == 0)
            found.push_back(entry->d_name);
    }
    return found;
}

std::size_t OpenFilesAllowed()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    return static_cast<std::size_t>(limit.rlim_cur);
}

bool NameIsSymbolicLink(const NativeString& path)
{
    struct stat status;
    return StatusOfName(path, status) && S_ISLNK(status.st_mode);
}

// Nothing on Linux limits a path to what Windows takes: a name too long for the system fails where it is used.
void CheckPathLength(const NativeString&) {}

// Opened without blocking and refused by its type (see InputFile), a device never answers a run.
void RefuseDeviceName(const NativeString&) {}

// What is asked of a file's status when it is looked at again: always as its file system has it now, never
// from a cache, since FUSE keeps a file's attributes for a while and a write underneath would not show.
const int FreshStatus = AT_STATX_FORCE_SYNC;
const unsigned int SizeAndTimes = STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;

bool SizeOrModificationDiffer(const struct statx& now, const struct stat& known)
{
    return static_cast<off_t>(now.stx_size) != known.st_size || !SameTime(TimeOf(now.stx_mtime), known.st_mtim);
}

bool SizeOrTimesDiffer(const struct statx& now, const struct stat& known)
{
    return SizeOrModificationDiffer(now, known) || !SameTime(TimeOf(now.stx_ctime), known.st_ctim);
}

// Whether the open file's size, modification or change time differ from `known`'s.
bool SizeOrTimesMoved(const Descriptor& file, const struct stat& known)
{
    struct statx now;
    if (SystemCall().statx(file.Get(), "", AT_EMPTY_PATH | FreshStatus, SizeAndTimes, &now) != 0)
        ThrowLastError(file.Path());
    return SizeOrTimesDiffer(now, known);
}

// Whether the name in the place names the file of `known` (not a link to it), with its status in `now`.
bool NamesFile(const Place& place, const struct stat& known, struct statx& now)
{
    return SystemCall().statx(place.folder->Get(), place.name.c_str(), AT_SYMLINK_NOFOLLOW | FreshStatus, SizeAndTimes,
                              &now) == 0 &&
           makedev(now.stx_dev_major, now.stx_dev_minor) == known.st_dev && now.stx_ino == known.st_ino;
}

// Whether the name in the place still names the file of `known`, with its size and times: one look that
// tells both that nobody moved the file away or put another under its name, and that nobody wrote it.
bool StillNamedUnchanged(const Place& place, const struct stat& known)
{
    struct statx now;
    return NamesFile(place, known, now) && !SizeOrTimesDiffer(now, known);
}

struct InputFile::Impl {
    Place place;
    std::string livesAt;  // reached through a link: the full path of the file that is open, where it lives
    std::unique_ptr<Descriptor> file;
    struct stat status;  // as opened; size and times as of the run's own rename
    bool leased = false;
    bool renamed = false;              // by the run: from then on it is its backup, to be found under that name
    bool writtenBeforeRename = false;  // its size or modification time moved before the run's rename

    bool LeaseBroken() const { return leased && SystemCall().fcntl(file->Get(), F_GETLEASE, 0) != F_RDLCK; }

    // Whether another program may have written the open file: a broken lease, or a changed size or time.
    // Both, since a file system may grant a lease that it does not keep (FUSE, bindfs: a write through the
    // folder underneath breaks nothing). A backup the run made is looked at through its name, which must
    // still name it: a backup moved away or replaced is no backup.
    bool Changed() const
    {
        if (LeaseBroken() || writtenBeforeRename)
            return true;
        return renamed ? !StillNamedUnchanged(place, status) : SizeOrTimesMoved(*file, status);
    }
};

InputFile::InputFile(const NativeString& path, LinkAtName links) : InputFile(path, nullptr, links) {}

InputFile::InputFile(const NativeString& path, const InputFile& neighbour)
    : InputFile(path, &neighbour, LinkAtName::Refuse)
{
}

InputFile::InputFile(const NativeString& path, const InputFile* neighbour, LinkAtName links)
    : impl_(std::make_unique<Impl>())
{
    impl_->place = PlaceOf(path, neighbour ? &neighbour->impl_->place : nullptr);
    const int folder = impl_->place.folder->Get();
    const char* name = impl_->place.name.c_str();
    const bool refuseLink = links == LinkAtName::Refuse;
    // Looked at before it is opened: opening a FIFO would release a writer waiting for a reader, and
    // opening a device may act on it. Opened non-blocking, and looked at again, should it be swapped meanwhile.
    struct stat seen;
    if (SystemCall().fstatat(folder, name, &seen, refuseLink ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        ThrowLastError(path);
    if (S_ISLNK(seen.st_mode))
        throw EInOutError(SymbolicLinkCode, path);
    if (!S_ISREG(seen.st_mode))
        RefuseAsNotARegularFile(path, seen.st_mode);
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (refuseLink ? O_NOFOLLOW : 0);
    impl_->file = std::make_unique<Descriptor>(SystemCall().openat(folder, name, flags, 0), path);
    if (impl_->file->Get() < 0 && errno == ELOOP && refuseLink)
        throw EInOutError(SymbolicLinkCode, path);  // a link put there since the look
    if (impl_->file->Get() < 0)
        ThrowLastError(path);
    LockShared(*impl_->file);
    impl_->status = StatusOf(*impl_->file);
    if (!S_ISREG(impl_->status.st_mode))
        RefuseAsNotARegularFile(path);
    // What was opened through a link is held where it lives, named by what is open.
    if (!refuseLink && !StillNamed(impl_->place, impl_->status))
        impl_->place = PlaceOfOpenFile(*impl_->file, impl_->status, impl_->livesAt);
    impl_->leased = TakeReadLease(impl_->file->Get(), path);
    if (SystemCall().fcntl(impl_->file->Get(), F_SETFL, 0) != 0)
        ThrowLastError(path);
}

InputFile::~InputFile() = default;

void InputFile::RenameNoReplace(const NativeString& newPath)
{
    Impl& impl = *impl_;
    const int file = impl.file->Get();
    // A second run that holds the file keeps it where it is: its shared lock refuses this exclusive one.
    if (SystemCall().flock(file, LOCK_EX | LOCK_NB) == 0)
        SystemCall().flock(file, LOCK_SH | LOCK_NB);  // others may go on reading it
    else if (errno == EWOULDBLOCK)
        ThrowLastError(impl.file->Path());
    // Another program may have saved a file of its own under the name (by a rename of its own): that file
    // is not this run's to move.
    if (!StillNamed(impl.place, impl.status))
        throw EInOutError(SharingViolationCode, impl.file->Path());
    Place target = PlaceOf(newPath, &impl.place);
    try {
        MoveNoReplace(impl.place, target, impl.file->Path());
    } catch (const EInOutError& failure) {
        throw TellingAFolder(failure, target);
    }
    // It may have done so in the moment before the move: the move is undone, so that its file keeps its name.
    struct statx now;
    if (!NamesFile(target, impl.status, now)) {
        EInOutError failure(SharingViolationCode, newPath);
        try {
            MoveNoReplace(target, impl.place, newPath);
        } catch (const EInOutError&) {
            failure.SetOriginalKeptAs(newPath);
        }
        throw failure;
    }
    impl.place = std::move(target);
    impl.renamed = true;
    // The rename changed the change time; a write before it shows in the size or modification time, and
    // CheckUnchanged reports it.
    if (SizeOrModificationDiffer(now, impl.status))
        impl.writtenBeforeRename = true;
    else
        impl.status.st_ctim = TimeOf(now.stx_ctime);
}

NativeString WithEntryName(const NativeString& path) { return path; }

FileLocation InputFile::Location() const
{
    FileLocation location;
    location.reachedThroughLink = !impl_->livesAt.empty();
    location.ownPath = location.reachedThroughLink ? impl_->livesAt : impl_->file->Path();
    location.fullPath = location.ownPath;
    return location;
}

bool InputFile::OwnerCanBeKept() const { return impl_->status.st_uid == geteuid() || MayGiveFilesAway(); }

// As taken when the file was opened (or at the run's own rename): a write since then is found by the lease or
// the end-of-run comparison, not by asking again.
std::uint64_t InputFile::Size() const { return static_cast<std::uint64_t>(impl_->status.st_size); }

std::size_t InputFile::Read(char* buffer, std::size_t capacity)
{
    for (;;) {
        const ssize_t count = SystemCall().read(impl_->file->Get(), buffer, capacity);
        if (count >= 0) {
            // A writer waits for a broken lease to be given up: this run fails at once and lets it go on. The
            // end of the file brings no bytes to doubt, and Close asks right after.
            if (count > 0 && impl_->LeaseBroken())
                throw EInOutError(SharingViolationCode, impl_->file->Path());
            bytesRead_ += static_cast<std::uint64_t>(count);
            CheckReadWithinSize(bytesRead_, Size(), impl_->file->Path());
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR)
            ThrowLastError(impl_->file->Path());
    }
}

void InputFile::Rewind()
{
    if (SystemCall().lseek(impl_->file->Get(), 0, SEEK_SET) != 0)
        ThrowLastError(impl_->file->Path());
    bytesRead_ = 0;
}

void InputFile::Close() { impl_->file->Close(); }

void InputFile::CheckUnchanged() const
{
    if (impl_->Changed())
        throw EInOutError(SharingViolationCode, impl_->file->Path());
}

// A file opened for reading can be flushed all the same; one whose bytes are on disk already costs little.
void InputFile::Flush() { FlushFile(*impl_->file); }

void InputFile::WriteOut() { WriteOutFile(*impl_->file); }

void InputFile::FlushFolder() { FlushFolderOf(impl_->place, *impl_->file); }

struct OutputFile::Impl {
    Place place;
    std::string ownName;  // the name it takes once in place, when it is written under a temporary one
    std::unique_ptr<Descriptor> file;
    struct stat status;
    off_t written = 0;
    off_t writeOutFrom = 0;  // where the bytes begin whose write-out has not been started
    bool leased = false;     // a write lease, until a reader broke it
    // Its status once written in full, as the first CheckStillNamed found it: later looks compare with it.
    std::optional<struct stat> whenWritten;

    // Looks at the file under its name, as its file system has it now: fails with 32 unless the name names
    // this very file, holding the bytes written and, once looked at in full, the size and times it had then
    // (the change time not where the run's own move changed it).
    struct statx LookAsWritten(bool changeTimeToo) const
    {
        struct statx now;
        if (!NamesFile(place, status, now) || static_cast<off_t>(now.stx_size) != written ||
            (whenWritten && (changeTimeToo ? SizeOrTimesDiffer(now, *whenWritten)
                                           : SizeOrModificationDiffer(now, *whenWritten))))
            throw EInOutError(SharingViolationCode, file->Path());
        return now;
    }

    // Fails with 32 once another program opened the file for writing (the lease is to be given up
    // altogether); a reader (a lease to be turned into a read lease, which a file open for writing cannot
    // hold) only ends the lease, and the size at the end decides.
    void CheckLease()
    {
        if (!leased)
            return;
        const int lease = SystemCall().fcntl(file->Get(), F_GETLEASE, 0);
        if (lease == F_WRLCK)
            return;
        SystemCall().fcntl(file->Get(), F_SETLEASE, F_UNLCK);  // the other program waits for it
        leased = false;
        if (lease != F_RDLCK)
            throw EInOutError(SharingViolationCode, file->Path());
    }
};

namespace {

// A large file's write-out is started a piece at a time while it is written, so that the disk works while
// the run converts, and the flush at the end waits only for the last piece.
const off_t WriteOutPiece = 8 << 20;

}  // namespace

// A failure after the file was created closes it on the way out (impl_ goes with the constructor).
OutputFile::OutputFile(const NativeString& path, const InputFile& original, NewFileOwner owner, NewFileName naming)
    : impl_(std::make_unique<Impl>())
{
    impl_->place = PlaceOf(path, &original.impl_->place);
    if (naming == NewFileName::TemporaryUntilPlaced) {
        struct stat taken;
        const int folder = impl_->place.folder->Get();
        if (SystemCall().fstatat(folder, impl_->place.name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
            throw TellingAFolder(EInOutError(FileExistsCode, path), impl_->place);
        impl_->ownName = impl_->place.name;
        impl_->place.name = FreeLeftoverName(impl_->place.folder->Get(), impl_->ownName, LeftoverKind::Written);
        if (impl_->place.name.empty())
            throw EInOutError(FileExistsCode, path);
    }
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    // The runner's own file gets the original's bits as the umask allows, as any new file of the runner's;
    // one that stands for the original starts private and is given the original's access below.
    const mode_t creationMode = owner == NewFileOwner::Runner
                                    ? original.impl_->status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)
                                    : S_IRUSR | S_IWUSR;
    impl_->file = std::make_unique<Descriptor>(
        SystemCall().openat(impl_->place.folder->Get(), impl_->place.name.c_str(), flags, creationMode), path);
    if (impl_->file->Get() < 0) {
        if (errno == EEXIST)
            throw TellingAFolder(EInOutError(FileExistsCode, path), impl_->place);
        ThrowLastError(path);
    }
    try {
        LockShared(*impl_->file);
        // Its device and number, all that is asked of it later, stay as they were when its owner was set.
        impl_->status = owner == NewFileOwner::Runner
                            ? StatusOf(*impl_->file)
                            : GiveAccessOf(*original.impl_->file, original.impl_->status, *impl_->file,
                                           owner == NewFileOwner::OriginalWherePossible);
        // A program that opened the file in the moment since its creation could write it unseen: 32.
        impl_->leased = TakeWriteLease(impl_->file->Get(), path);
    } catch (...) {
        // The file made here goes again while its name still names it, so that the run's undo finds the name
        // free for the original; not once it holds bytes, which another program that opened it wrote.
        struct stat created;
        if (SystemCall().fstat(impl_->file->Get(), &created) == 0 && created.st_size == 0)
            RemoveNameIfItIs(impl_->place.folder->Get(), impl_->place.name, created);
        throw;
    }
    // Bytes in it already are another program's, written in that moment and closed before the lease: they
    // stay, under the name, and the run fails with 32 rather than write over them.
    struct stat now;
    if (SystemCall().fstat(impl_->file->Get(), &now) == 0 && now.st_size != 0)
        throw TellingAFolder(EInOutError(SharingViolationCode, path), impl_->place);
}

OutputFile::~OutputFile() = default;

void OutputFile::Write(const char* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = SystemCall().write(impl_->file->Get(), data, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastError(impl_->file->Path());
        }
        data += written;
        count -= static_cast<std::size_t>(written);
        impl_->written += written;
    }
    // The other program waits in its open until the lease is given up: the run fails at once and lets it go on.
    impl_->CheckLease();
    if (impl_->written - impl_->writeOutFrom >= WriteOutPiece)
        StartWriteOut();
}

// Errors are left to WriteOut and Flush, which meet them again.
void OutputFile::StartWriteOut()
{
    SystemCall().sync_file_range(impl_->file->Get(), impl_->writeOutFrom, impl_->written - impl_->writeOutFrom,
                                 SYNC_FILE_RANGE_WRITE);
    impl_->writeOutFrom = impl_->written;
}

void OutputFile::WriteOut() { WriteOutFile(*impl_->file); }

void OutputFile::Flush() { FlushFile(*impl_->file); }

void OutputFile::FlushFolder() { FlushFolderOf(impl_->place, *impl_->file); }

void OutputFile::MoveIntoPlace()
{
    if (impl_->ownName.empty())
        return;
    Place own = impl_->place;
    own.name = impl_->ownName;
    try {
        MoveNoReplace(impl_->place, own, impl_->file->Path());
    } catch (const EInOutError& failure) {
        // A file that took the name meanwhile is a new file's name taken, as at its creation.
        if (failure.Code() == AlreadyExistsCode)
            throw TellingAFolder(EInOutError(FileExistsCode, impl_->file->Path()), own);
        throw;
    }
    impl_->place.name = impl_->ownName;
    impl_->ownName.clear();
    // The move changed the file's change time: the look before the run is done compares with the file as
    // moved, after one look that it is the file written, as written.
    if (impl_->whenWritten)
        impl_->whenWritten->st_ctim = TimeOf(impl_->LookAsWritten(false).stx_ctime);
}

bool OutputFile::InSameFolderAs(const OutputFile& other) const
{
    if (impl_->place.folder == other.impl_->place.folder)
        return true;
    struct stat one, two;
    return SystemCall().fstat(impl_->place.folder->Get(), &one) == 0 &&
           SystemCall().fstat(other.impl_->place.folder->Get(), &two) == 0 && SameFile(one, two);
}

void OutputFile::Close() { impl_->file->Close(); }

void OutputFile::CheckStillNamed() const
{
    Impl& impl = *impl_;
    const struct statx now = impl.LookAsWritten(true);
    if (!impl.whenWritten) {
        struct stat written = impl.status;
        written.st_size = impl.written;
        written.st_mtim = TimeOf(now.stx_mtime);
        written.st_ctim = TimeOf(now.stx_ctime);
        impl.whenWritten = written;
    }
}

void OutputFile::CheckNotWrittenByOthers()
{
    impl_->CheckLease();
    if (impl_->leased) {
        // Written in full: a reader that opens it now (while it is flushed) need not wait for the close.
        SystemCall().fcntl(impl_->file->Get(), F_SETLEASE, F_UNLCK);
        impl_->leased = false;
        return;
    }
    struct statx now;
    if (SystemCall().statx(impl_->file->Get(), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &now) != 0)
        ThrowLastError(impl_->file->Path());
    if (static_cast<off_t>(now.stx_size) != impl_->written)
        throw EInOutError(SharingViolationCode, impl_->file->Path());
}

bool OutputFile::Discard() noexcept
{
    // Bytes the run did not write are another program's: removing the file would take them away. It stays
    // under its name, the run's failure saying so.
    struct stat now;
    if (impl_->file->Get() >= 0 && SystemCall().fstat(impl_->file->Get(), &now) == 0 && now.st_size != impl_->written) {
        if (impl_->file->Get() >= 0) {
            try {
                impl_->file->Close();
            } catch (const EInOutError&) {
            }
        }
        return false;
    }
    if (impl_->file->Get() >= 0) {
        try {
            impl_->file->Close();
        } catch (const EInOutError&) {
            // The file goes all the same: what it failed to keep no longer matters.
        }
    }
    // Another program may put a file of its own under the name at any moment: the name is removed only as
    // this very file, and a file of another goes back under it.
    if (!StillNamed(impl_->place, impl_->status))
        return true;
    WrittenBytes ours;
    ours.size = impl_->written;
    if (impl_->whenWritten)
        ours.modified = impl_->whenWritten->st_mtim;
    return RemoveNameIfItIs(impl_->place.folder->Get(), impl_->place.name, impl_->status, ours) == 0;
}
