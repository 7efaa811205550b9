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

#endif
