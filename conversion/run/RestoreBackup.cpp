// Putting a backup back under its report's name, as one sequence of steps on both systems, read top to
// bottom in RestoreBackup below. Both files are held open from the comparison to the end (platform/
// HeldFile.h), and every step acts on what was opened. Where the file system swaps two names in one step
// (POSIX), the names are swapped and the conversion, then under the backup's name, is removed once both
// names are seen to hold the very files compared, unchanged. Elsewhere (FUSE, ntfs-3g; Windows always,
// where the held files can be neither written, renamed nor removed by another program) the conversion goes
// aside under a name of the run's own, the backup is renamed back without replacing, and the file aside is
// removed. The original is under one of its two names at every moment; a surprise on the way puts each
// file back under its name, and what cannot be put back is named in the error. The restore is done once
// the restored file and the folder are on stable storage.
#include "run/RestoreBackup.h"

#include "base/ErrorCodes.h"
#include "base/InOutError.h"
#include "base/PathSeparators.h"
#include "platform/HeldFile.h"
#include "base/LeftoverNames.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace {

// A held file's bytes, for the comparison.
class HeldBytes final : public ByteSource {
public:
    explicit HeldBytes(HeldFile& file) : file_(file) {}
    std::size_t Read(char* buffer, std::size_t capacity) override { return file_.Read(buffer, capacity); }

private:
    HeldFile& file_;
};

EInOutError OtherProgramActed(const NativeString& path) { return EInOutError(SharingViolationCode, path); }

// Flushes the folder when the restore fails: the names a failure put back, or left as they stand, are as
// stable as those of a restore that passed, so that a power cut after the failure's line changes nothing.
class FolderFlushedOnFailure {
public:
    explicit FolderFlushedOnFailure(const HeldFolder& folder) : folder_(folder), failuresBefore_(std::uncaught_exceptions()) {}
    ~FolderFlushedOnFailure()
    {
        if (std::uncaught_exceptions() > failuresBefore_)
            static_cast<void>(folder_.Flush());
    }
    FolderFlushedOnFailure(const FolderFlushedOnFailure&) = delete;
    FolderFlushedOnFailure& operator=(const FolderFlushedOnFailure&) = delete;

private:
    const HeldFolder& folder_;
    int failuresBefore_;
};

// Puts the restored file and the folder's entries on stable storage; the original is under the report's
// name whatever this meets.
void FlushRestored(const HeldFile& restored, const HeldFolder& folder, const NativeString& reportPath)
{
    NameStep flushed = restored.Flush();
    if (flushed.Succeeded())
        flushed = folder.Flush();
    if (!flushed.Succeeded()) {
        EInOutError failure = flushed.Failure(reportPath);
        failure.SetOriginalKeptAs(reportPath);
        throw failure;
    }
}

// After the removal of a name that was seen to hold the converted file: proves through the two open files
// that the removal took the converted file and left the original. Another program may have put the
// original under that name in the moment between the look and the removal; the original, should it have
// lost its last name so, is written back from the file this run still holds, under the name it was opened
// by, `originalPath` (or a new name when that is taken), and the restore fails with 32, naming where the
// original is, and saying so when only its owner has rights to it.
void ProveRemoval(const HeldFolder& folder, const HeldFile& converted, const HeldFile& original,
                  const NativeString& originalPath, const NativeString& reportName, const NativeString& backupName)
{
    if (converted.LostItsName() && !original.LostAName() && original.IsNamed(reportName))
        return;
    EInOutError failure = OtherProgramActed(originalPath);
    // Moved by another program onto the backup's name, which the removal then left to it as not the
    // conversion: the original is whole there, and the line says so.
    if (!original.IsNamed(reportName) && original.IsNamed(backupName))
        failure.SetOriginalKeptAs(folder.PathOf(backupName));
    if (original.Nameless()) {
        HeldFile::Copy copy = original.WriteCopy(original.Name());
        if (copy.written) {
            failure.SetOriginalKeptAs(originalPath);
        } else {
            for (unsigned attempt = 0; attempt < 100 && !copy.written; ++attempt) {
                char name[40];
                std::snprintf(name, sizeof name, "~JK%08lX%u.old", ThisProcessNumber(), attempt);
                const NativeString copyName(name, name + std::char_traits<char>::length(name));
                copy = original.WriteCopy(copyName);
                if (copy.written)
                    failure.SetOriginalKeptAs(folder.PathOf(copyName));
            }
        }
        if (copy.written && copy.forOwnerAlone)
            failure.SetOriginalForOwnerAlone();
    }
    throw failure;
}

// With the original under the report's name and its conversion under the backup's: removes the conversion,
// only while each name is seen to hold the very file compared, unchanged since, and proves the removal
// (`originalPath`: the path the original was opened by). Returns the failure, naming `reportPath`, when it
// removed nothing.
std::optional<EInOutError> RemoveConversionAtBackupName(const HeldFolder& folder, HeldFile& conversion,
                                                        const HeldFile& original, const NativeString& reportName,
                                                        const NativeString& backupName,
                                                        const NativeString& originalPath,
                                                        const NativeString& reportPath)
{
    const bool asCompared = original.IsNamed(reportName) && conversion.IsNamed(backupName) &&
                            conversion.Unchanged(false) && original.Unchanged(false);
    if (!asCompared)
        return OtherProgramActed(reportPath);
    if (const NameStep removed = conversion.RemoveOnlyAsThisFile(backupName); !removed.Succeeded())
        return removed.Failure(reportPath);
    ProveRemoval(folder, conversion, original, originalPath, reportName, backupName);
    return std::nullopt;
}

// Renames the converted file to a name of the run's own in the folder, one that no file has; returns that name.
NativeString MoveAside(const HeldFolder& folder, const HeldFile& converted, const NativeString& reportPath)
{
    const NativeString owner = LeftoverOwner(converted.Name()).value_or(converted.Name());
    for (unsigned attempt = 0;; ++attempt) {
        const NativeString name =
            folder.FreeName([&owner](std::uint64_t random) { return LeftoverName(owner, random, LeftoverKind::Written); });
        const NameStep moved = name.empty() ? NameStep::Taken() : converted.MoveTo(converted.Name(), name);
        if (moved.Succeeded())
            return name;
        if (moved.Missing())
            throw moved.Failure(reportPath).WithCause(EInOutError::Cause::NoRenameWithoutReplace);
        if (!moved.NameTaken() || attempt == 100)
            throw moved.Failure(reportPath);
    }
}

// The steps without a swap: aside, back, look, remove. A surprise on the way puts each file back under its
// name; what cannot be put back is named in the error.
void RestoreWithoutSwap(const HeldFolder& folder, HeldFile& converted, const HeldFile& original,
                        const NativeString& reportPath, const NativeString& backupPath)
{
    const NativeString aside = MoveAside(folder, converted, reportPath);
    const NativeString asidePath = folder.PathOf(aside);
    EInOutError failure = OtherProgramActed(reportPath);
    if (converted.IsNamed(aside)) {
        const NameStep back = original.MoveTo(original.Name(), converted.Name());
        if (back.Succeeded()) {
            const bool asCompared = original.IsNamed(converted.Name()) && converted.IsNamed(aside) &&
                                    converted.Unchanged(false) && original.Unchanged(false);
            if (asCompared) {
                const NameStep removed = converted.Remove(aside);
                if (removed.Succeeded()) {
                    ProveRemoval(folder, converted, original, backupPath, converted.Name(), original.Name());
                    return;
                }
                failure = removed.Failure(reportPath);
            }
            // The original goes back to the backup name, as it was.
            if (!original.MoveTo(converted.Name(), original.Name()).Succeeded()) {
                failure.SetOriginalKeptAs(reportPath);
                failure.SetConvertedLeftAs(asidePath);
                throw failure;
            }
        } else {
            // A file that came under the report's name meanwhile: a new file's name is taken.
            failure = back.Failure(reportPath);
        }
    }
    // The file aside goes back to the report's name, whatever it is now: it was moved from there.
    if (!converted.MoveTo(aside, converted.Name()).Succeeded())
        failure.SetConvertedLeftAs(asidePath);
    throw failure;
}

}  // namespace

ComparisonResult RestoreBackup(const NativeString& reportPath, const NativeString& backupPath,
                               const RestoreComparison& compare)
{
    const HeldFolder folder(reportPath);
    HeldFile converted(folder, reportPath);
    const FolderFlushedOnFailure flushedOnFailure(folder);
    const NativeString backupName = NameAfterLastSeparator(backupPath);

    // One file under both names: a rename by link and unlink (where the file system cannot rename without
    // replacing) was stopped between its two steps. The file is whole under the report's name; the backup's
    // name goes, only as another name of that very file. Where renames never leave a second name (Windows),
    // the user made it, and it is refused: there is no separate original to put back.
    if (converted.IsNamed(backupName)) {
        if (!RenamesMayLeaveSecondNames())
            throw OtherProgramActed(reportPath).WithCause(EInOutError::Cause::OneFileUnderBothNames);
        if (const NameStep removed = converted.RemoveOnlyAsThisFile(backupName); !removed.Succeeded())
            throw removed.Failure(backupPath);
        if (!converted.IsNamed(converted.Name()))
            throw OtherProgramActed(reportPath);
        FlushRestored(converted, folder, reportPath);
        return ComparisonResult();
    }

    HeldFile original(folder, backupPath);
    HeldBytes originalBytes(original);
    HeldBytes convertedBytes(converted);
    const ComparisonResult result = compare(originalBytes, original.Size(), convertedBytes);
    if (!result.matches && !result.incomplete) {
        // A restore stopped between its swap and its removal left the original under the report's name and
        // its conversion under the backup's: only the conversion is left to remove. Without a swap (Windows)
        // no restore leaves them so.
        if (!SwapsNamesInOneStep())
            return result;
        converted.Rewind();
        original.Rewind();
        const ComparisonResult otherWay = compare(convertedBytes, converted.Size(), originalBytes);
        if (!otherWay.matches && !otherWay.incomplete)
            return result;
        if (!converted.Unchanged(true) || !original.Unchanged(true))
            throw OtherProgramActed(reportPath);
        if (const auto failure = RemoveConversionAtBackupName(folder, original, converted, converted.Name(),
                                                              backupName, reportPath, reportPath))
            throw *failure;
        FlushRestored(converted, folder, reportPath);
        return otherWay;
    }

    // Another program may have moved, replaced or written either since they were compared.
    if (!converted.IsNamed(converted.Name()) || !original.IsNamed(original.Name()) || !converted.Unchanged(true) ||
        !original.Unchanged(true))
        throw OtherProgramActed(reportPath);
    const NameStep swapped = folder.Exchange(converted.Name(), original.Name());
    if (!swapped.Succeeded()) {
        if (!swapped.Missing())
            throw swapped.Failure(reportPath);
        RestoreWithoutSwap(folder, converted, original, reportPath, backupPath);
        FlushRestored(original, folder, reportPath);
        return result;
    }
    // Between the comparison and the swap is a moment no look can close: look again, and swap back when
    // another program acted in it, so that each name again holds what it held.
    const auto failure = RemoveConversionAtBackupName(folder, converted, original, converted.Name(), backupName,
                                                      backupPath, reportPath);
    if (!failure) {
        FlushRestored(original, folder, reportPath);
        return result;
    }
    EInOutError swappedBack = *failure;
    if (!folder.Exchange(converted.Name(), original.Name()).Succeeded() && original.IsNamed(converted.Name()))
        swappedBack.SetOriginalKeptAs(reportPath);
    throw swappedBack;
}

bool RemoveLeftoverIf(const NativeString& leftoverPath, const LeftoverCheck& holdsNothingElse)
{
    const HeldFolder folder(leftoverPath);
    HeldFile leftover(folder, leftoverPath);
    HeldBytes bytes(leftover);
    if (!holdsNothingElse([&leftover, &bytes]() -> ByteSource& {
            leftover.Rewind();
            return bytes;
        }))
        return false;
    if (!leftover.Unchanged(true))
        throw OtherProgramActed(leftoverPath);
    if (const NameStep removed = leftover.RemoveOnlyAsThisFile(leftover.Name()); !removed.Succeeded())
        throw removed.Failure(leftoverPath);
    if (const NameStep flushed = folder.Flush(); !flushed.Succeeded())
        throw flushed.Failure(leftoverPath);
    return true;
}

bool RemoveSecondName(const NativeString& otherName, const NativeString& filePath)
{
    const HeldFolder folder(filePath);
    return RemoveIfSecondNameOf(folder, NameAfterLastSeparator(otherName), NameAfterLastSeparator(filePath));
}
