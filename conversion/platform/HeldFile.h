#ifndef JAROKONV_HELD_FILE_H
#define JAROKONV_HELD_FILE_H

#include "base/InOutError.h"
#include "base/NativeString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The few steps a protocol that puts files back under their names takes (run/RestoreBackup.cpp): a folder
// held for the whole protocol, and files in it held open from their comparison to the end. Every step
// acts on what was opened; a name is only ever taken as "whatever is there now", and is looked at again.

// How a step on names went: done, or the system's failure, told as a file error only by the caller, who
// knows which path the user is to read.
class NameStep {
public:
    static NameStep Done() { return NameStep(0); }
    // A new name that was taken, found so before the system was asked.
    static NameStep Taken();
    explicit NameStep(long systemCode, bool stepMissing = false) : code_(systemCode), stepMissing_(stepMissing) {}

    bool Succeeded() const { return code_ == 0 && !stepMissing_; }
    // The file system lacks the step altogether (FUSE, ntfs-3g; a swap on Windows): nothing was changed.
    bool Missing() const { return stepMissing_; }
    // The new name was taken by another file.
    bool NameTaken() const;
    // The failure, naming `path` (on POSIX a taken name is told as a new file's name that is taken).
    EInOutError Failure(const NativeString& path) const;

private:
    long code_;
    bool stepMissing_;
};

// The folder of a path, opened (on POSIX) or named (on Windows, where every step names a full path); every
// name below is a name in it, without folder.
class HeldFolder {
public:
    explicit HeldFolder(const NativeString& pathInIt);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // The path of a name in the folder, as the user named the folder.
    NativeString PathOf(const NativeString& name) const;
    // A name in the folder that no file has now, as `nameFor` makes it from an unguessable number; empty when
    // none was found.
    NativeString FreeName(const std::function<NativeString(std::uint64_t random)>& nameFor) const;
    // Swaps two names in one step, so that each file is under one of them at every moment.
    NameStep Exchange(const NativeString& first, const NativeString& second) const;
    // Puts the folder's entries on stable storage.
    NameStep Flush() const;

    struct System;
    const System& Held() const { return *system_; }

private:
    std::unique_ptr<System> system_;
};

// A regular file opened for reading by its name in a held folder, refused when it is anything else (a link,
// a folder, a device), when another program holds it open for writing (32), or when another run holds it.
// From then on it is known by what was opened, whatever names come and go.
class HeldFile {
public:
    HeldFile(const HeldFolder& folder, const NativeString& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    const NativeString& Path() const { return path_; }
    // The name it was opened by.
    const NativeString& Name() const { return name_; }
    // Its size when it was opened.
    std::uint64_t Size() const;
    // Reads on from where the last read ended; never past the size it had when opened (ReadBeyondEndCode).
    std::size_t Read(char* buffer, std::size_t capacity);
    // Reads again from the start.
    void Rewind();

    // Whether `name` holds this very file (not a link to it).
    bool IsNamed(const NativeString& name) const;
    // Whether nothing was written to it since it was opened; the change time counts only when asked (a rename
    // sets it). On Windows always: no other program may write it while it is held.
    bool Unchanged(bool compareChangeTime) const;

    // Moves the file, now under `from`, to `to`, never over another file. On POSIX the name `from` moves (the
    // caller looks afterwards whether it held this file); on Windows the open file itself.
    NameStep MoveTo(const NativeString& from, const NativeString& to) const;
    // Removes `name`, seen to hold this file a moment ago. On POSIX the name goes (the caller proves
    // afterwards which file lost it); on Windows this open file itself, which is closed.
    NameStep Remove(const NativeString& name);
    // Removes `name` only as a name of this very file (on POSIX another program's file put there meanwhile
    // goes back); on Windows the open file itself, which is closed.
    NameStep RemoveOnlyAsThisFile(const NativeString& name);

    // After a removal: whether the name removed was one of this file's (it lost a name, or on a file system
    // that keeps a removed open file under a hidden name, no name of the folder holds it). On Windows always:
    // only this open file can have been removed.
    bool LostItsName() const;
    // Whether it lost any name since it was opened (never on Windows).
    bool LostAName() const;
    // Whether it has no name left, though still held (never on Windows).
    bool Nameless() const;

    // How a copy written back came out.
    struct Copy {
        bool written = false;
        bool forOwnerAlone = false;  // the original's access could not be given: only its owner has rights
    };
    // Writes its bytes, as it holds them, into a new file `name` of the folder (never over a file), with its
    // access, owner and times as far as this process may give them, on stable storage.
    Copy WriteCopy(const NativeString& name) const;

    // Puts the file on stable storage (it was only renamed: on Windows, where a file held for reading cannot
    // be flushed, its folder holds all that changed).
    NameStep Flush() const;

    struct System;

private:
    const HeldFolder& folder_;
    NativeString path_;
    NativeString name_;
    std::unique_ptr<System> system_;
};

// Removes `otherName` when it is a second name of the regular file named `fileName` (hard links), only as
// that, the removal on stable storage; returns whether it did. On Windows, where a run never makes a
// second name, it removes nothing.
bool RemoveIfSecondNameOf(const HeldFolder& folder, const NativeString& otherName, const NativeString& fileName);

// The number the system knows this process by, for names of its own.
unsigned long ThisProcessNumber();

// Whether the system leaves a file under two names when a rename by link and unlink is stopped between
// its steps, and whether it swaps two names in one step: on POSIX both can be, on Windows neither.
bool RenamesMayLeaveSecondNames();
bool SwapsNamesInOneStep();

#endif
