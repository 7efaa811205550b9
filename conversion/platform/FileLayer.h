#ifndef JAROKONV_FILE_LAYER_H
#define JAROKONV_FILE_LAYER_H

#include "base/NativeString.h"
#include "platform/FileLocation.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The few file operations a run needs, with the same meaning on Windows and POSIX. Every failure throws
// EInOutError with a Windows error code named in base/ErrorCodes.h (POSIX errno values are mapped), or one
// of the file layer's own. Each object closes its file when destroyed, so a run that stops early leaves
// nothing open. Every decision about a file is made on the handle that is then used, never on a name that
// another program could change in between.

// The longest path a run takes on Windows, in UTF-16 units.
constexpr std::size_t MaximumPathLength = 259;

// On Windows throws PathNotFoundCode (3) when the path is longer than MaximumPathLength; touches nothing on
// disk. On POSIX nothing limits a path but the system, which fails a name too long for it with the same code.
void CheckPathLength(const NativeString& path);

// On Windows throws AccessDeniedCode when the path stands for no file on a disk, told from its text alone,
// before anything opens it: a device's reserved name (NUL, COM1, "w\CON.AMB", "COM1:"), a path in the device
// namespace other than a disk's ("\\.\pipe\name", "\\.\COM1", "\\?\GLOBALROOT\...") and a server's pipe
// ("\\server\pipe\name"): opening one would connect to a pipe's server, wait on a device or read what it
// answers. "\\?\C:\...", "\\?\UNC\...", "\\?\Volume{...}\..." and a volume's
// "\\?\GLOBALROOT\Device\HarddiskVolume3\..." name files on disks. On POSIX nothing: a device there is
// refused once opened, without waiting or reading.
void RefuseDeviceName(const NativeString& path);

// Whether anything (a file, a folder, a link, even a broken one) has this name. For choosing what to do and
// what to say, never for safety: every operation that acts on a file checks again on the file itself.
bool NameIsTaken(const NativeString& path);

// Whether the two names are one regular file (hard links), as a rename by link and unlink that was stopped
// between its two steps leaves it. For choosing what to say: a restore looks again at what it opens. On
// Windows, where a rename never makes a second name, always false: hard links a user made there are
// refused by --restore as such.
bool NamesHoldOneFile(const NativeString& one, const NativeString& other);

// The names in the folder of `path` (its last part left out) that begin with `beginning`. Empty where the
// folder cannot be listed.
std::vector<NativeString> NamesBeside(const NativeString& path, const NativeString& beginning);

// How many files this process may hold open at once (on POSIX its descriptor limit; on Windows no limit
// a run could meet). A batch that holds files open keeps well below it.
std::size_t OpenFilesAllowed();

// The path as given, its last name replaced by the name of the folder entry it stands for: on Windows the
// long name of a short 8.3 name, in the letter case of its folder, so that a backup is looked for beside the
// file's own name. Unchanged where no entry has the name, and on POSIX, where a name is only itself.
NativeString WithEntryName(const NativeString& path);

// Whether the name itself (its last part) is a symbolic link, even one to nothing. For choosing what to do and
// what to say: opening the file checks again.
bool NameIsSymbolicLink(const NativeString& path);

// What opening a file does when its name (its last part) is a symbolic link.
enum class LinkAtName {
    Refuse,  // fails with SymbolicLinkCode: nothing is read, renamed or written through a link unasked
    Follow,  // opens the file it points to and holds it where it lives: Location() names that file, and every
             // later step (a rename, a neighbour's open) acts in its folder. The link is looked at once: what
             // is open is what the run goes on with, whatever the link points to afterwards.
};

// A regular file opened for reading. Anything else (a folder, a path ending in a separator, a device, a
// FIFO, a socket) is refused with AccessDeniedCode without being opened, so nothing blocks and nothing is
// changed; a file that another program has open for writing is refused with SharingViolationCode. Others may
// read it while it is open, but not write, rename or delete it. On Windows a name that ends in a dot or a
// blank, which Windows would open as another name, is refused with InvalidNameCode first. A symbolic link at
// the name is refused or followed, as `links` says.
class InputFile {
public:
    explicit InputFile(const NativeString& path, LinkAtName links = LinkAtName::Refuse);
    // The same, reached through the folder that `neighbour` was found in when `path` names that folder,
    // so that two files read together are of one folder even if a link on the way to it is swapped
    // between the two opens. A link at the name is refused: a run never makes its backup a link.
    InputFile(const NativeString& path, const InputFile& neighbour);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Renames the very file this object holds; never replaces an existing file (AlreadyExistsCode). A file
    // that another run holds open fails with SharingViolationCode, and so does a name that no longer names
    // this file (another program saved a file of its own under it): nothing is moved then, and when that
    // is seen only after the move, the move is undone and the other file stays under its name.
    void RenameNoReplace(const NativeString& newPath);
    // Where the file lives, told from what is held open.
    FileLocation Location() const;
    // Whether a new file made from this one can have its owner; on Windows always, since a new file takes
    // its folder's security there.
    bool OwnerCanBeKept() const;
    std::uint64_t Size() const;
    // Reads up to `capacity` bytes; 0 means the end of the file.
    std::size_t Read(char* buffer, std::size_t capacity);
    // How many bytes Read has returned so far.
    std::uint64_t BytesRead() const { return bytesRead_; }
    // Reads again from the start: a batch looks at a report and then converts it through one open.
    void Rewind();
    void Close();
    // Fails with SharingViolationCode when another program may have written the file while it was open
    // (until now; before its rename too), or once RenameNoReplace moved it, when that name no longer names
    // it (moved away, removed, another file put there). Asked while it is open. On Windows nobody can.
    void CheckUnchanged() const;
    // Puts the file's bytes on stable storage, so that the backup a run makes of it survives a power cut
    // once the run reports success. On Windows, which flushes only through a handle that may write, it
    // does nothing: a run never opens its original so.
    void Flush();
    // Writes the file's bytes that are not on the disk yet and waits for them, but leaves the disk's own
    // flush to a later one (POSIX; see OutputFile::WriteOut); on Windows it does nothing.
    void WriteOut();
    // Puts the entries of the file's folder on stable storage (POSIX; on Windows it does nothing, as Flush).
    void FlushFolder();

private:
    friend class OutputFile;
    InputFile(const NativeString& path, const InputFile* neighbour, LinkAtName links);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint64_t bytesRead_ = 0;
};

// Whose a new file is. In place it stands for the original: its owner (Original fails with
// InvalidOwnerCode where the run cannot give it the original's owner; OriginalWherePossible keeps the
// runner's then) and what the original allows. A separate copy (Runner) is the runner's own new file, with
// the original's permission bits as the umask (or the folder's default access control list) allows.
enum class NewFileOwner { Original, OriginalWherePossible, Runner };

// A new file for writing. It is always created: a file or link of the name that exists already fails with
// FileExistsCode and is left alone, so nothing planted at the name is followed or replaced. On Windows it
// must be a disk file (a device such as NUL fails with AccessDeniedCode, nothing written), and a name that
// ends in a dot or a blank is refused with InvalidNameCode. Before the first byte is written it gets what
// the original allows, and is never readable by more users than the original: on POSIX (as `owner` says)
// its permission bits, owner, group, access control list and user attributes (none inherited from the
// folder); on Windows its folder's security, as every new file there gets. A path in the original's folder is reached
// through the folder the original was opened in. Others may read it while it is open, but not write, rename or delete
// it. Writes go straight to the system: buffering is the caller's.
// Where a new file is written: under its own name from the start, or under a name of the run's own in the
// same folder (see base/LeftoverNames.h) until MoveIntoPlace gives it its own, so that a run stopped
// where it cannot clean up (kill -9, a power cut) never leaves a cut-off file under the name asked for.
enum class NewFileName { Own, TemporaryUntilPlaced };

class OutputFile {
public:
    // With TemporaryUntilPlaced, a name that is taken already fails as it would without (FileExistsCode).
    OutputFile(const NativeString& path, const InputFile& original, NewFileOwner owner,
               NewFileName naming = NewFileName::Own);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const char* data, std::size_t count);
    // Starts writing what was written to the disk without waiting for it (POSIX), so that a WriteOut a
    // little later finds little left to do; on Windows it does nothing.
    void StartWriteOut();
    // Writes the file's bytes to the disk and waits for them, without the flush of the disk's cache and of
    // the file system's journal that makes them stable: one Flush of a file and FlushFolder of its folder
    // afterwards does that for every file written out before, on the journaling file systems of Linux (ext4,
    // xfs, btrfs), as git's batch mode relies on. A failure throws as Write does. On Windows it flushes.
    void WriteOut();
    // Puts the file's bytes and attributes on stable storage, while it is open. A failure (a disk error, a
    // full disk, a network share that lost the write) throws as Write does.
    void Flush();
    // Puts the entries of the file's folder on stable storage: its own name, and a rename the run made in
    // that folder before (POSIX; on Windows the file's Flush takes its name along).
    void FlushFolder();
    // Gives a file written under a temporary name its own, never over a file that took it meanwhile
    // (FileExistsCode; the file stays under its temporary name, for Discard); nothing for a file under its own.
    void MoveIntoPlace();
    // Whether both files' names are in one folder, so that one FlushFolder does for both.
    bool InSameFolderAs(const OutputFile& other) const;
    void Close();
    // Fails with SharingViolationCode when the name no longer names the file written (removed, or replaced
    // by another), or the file holds other than the bytes written; what is there then is left alone. Asked
    // once it is written in full, and again later (before Close): then also when its size or times moved
    // since the first time, as another program's write moves them. On Windows nobody can rename, delete or
    // write it while it is open.
    void CheckStillNamed() const;
    // Fails with SharingViolationCode when another program opened the file for writing while it was
    // written, or it holds more or fewer bytes than were written (POSIX: a write lease tells, broken by such
    // an open; where none is to be had, or a reader broke it, the size at the end). Called once the file is
    // written in full: from then on others may open it without waiting. On Windows nobody can.
    void CheckNotWrittenByOthers();
    // Closes the file and removes it, if its name still names it; never throws. On POSIX the name goes aside
    // first and is removed only as this very file: another program's file put under it goes back. Returns false when
    // the file is still under its name (on Windows where it could not be opened with the right to delete it, or once it
    // was closed).
    bool Discard() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

#endif
