#ifndef JAROKONV_RESTORE_BACKUP_H
#define JAROKONV_RESTORE_BACKUP_H

#include "pipeline/ByteStreams.h"
#include "pipeline/ConvertedFileComparison.h"
#include "base/NativeString.h"

#include <cstdint>
#include <functional>

// Compares the two open files, reading both through the sources given; what it finds decides whether the
// converted one may go.
using RestoreComparison =
    std::function<ComparisonResult(ByteSource& backup, std::uint64_t backupSize, ByteSource& converted)>;

// Puts the backup at backupPath (a name in reportPath's folder) back under reportPath and removes the
// converted file at reportPath, when `compare` finds on both files as they were opened a match, or an
// incomplete conversion, whose every byte is in the backup; returns what it found. When it finds neither,
// nothing is changed. Both must be regular files, reached without following a link
// at their names, that no other program has open for writing (32). The restored file is the backup itself,
// renamed: its bytes, permissions, owner and times stay. At every moment the backup's bytes are under one of
// the two names; the converted file is removed only as the very file that was compared, unchanged since, and
// any failure on the way puts both names back as they were. Throws EInOutError; when the original was not
// left under the backup name, the error says where it is (OriginalKeptAs).
ComparisonResult RestoreBackup(const NativeString& reportPath, const NativeString& backupPath,
                               const RestoreComparison& compare);

// Removes the file at `leftoverPath`, a file a stopped run left (see base/LeftoverNames.h), when
// `holdsNothingElse` finds every byte of it elsewhere, reading it through the source that `fromStart` gives
// (at the file's start, each time it is called); returns whether
// it removed it. It must be a regular file, reached without following a link at its name, that no other
// program has open for writing (32); it is removed only as the very file read, unchanged since, and the
// removal is on stable storage when this returns.
using LeftoverCheck = std::function<bool(const std::function<ByteSource&()>& fromStart)>;
bool RemoveLeftoverIf(const NativeString& leftoverPath, const LeftoverCheck& holdsNothingElse);

// Removes the name `otherName` (a path in the folder of `filePath`) when it is another name of the very file
// at `filePath` (hard links), and only as that; returns whether it did, the removal on stable storage. On
// Windows, where a run never makes a second name, it removes nothing.
bool RemoveSecondName(const NativeString& otherName, const NativeString& filePath);

#endif
