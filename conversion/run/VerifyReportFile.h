#ifndef JAROKONV_VERIFY_REPORT_FILE_H
#define JAROKONV_VERIFY_REPORT_FILE_H

#include "pipeline/ByteStreams.h"
#include "pipeline/ConvertedFileComparison.h"
#include "base/NativeString.h"
#include "base/ProgressSink.h"
#include "platform/FileLayer.h"
#include "rules/RecordRules.h"
#include "run/RunBlocks.h"

#include <cstdint>

// Converts `original` (which holds `originalSize` bytes) in `layout` as a run does, without writing
// anything, and compares the result with `converted` byte for byte as it is produced; stops at the first
// byte that differs. Progress is reported as a conversion reports it; the original is read and converted
// through the caller's blocks. Fails with 100 when the original did not hold the bytes its size promised,
// as a run does.
// With the whole conversion compared, the comparison also tells an incomplete conversion (see ComparisonResult).
ComparisonResult CompareWithConversion(
    ByteSource& original, std::uint64_t originalSize, ByteSource& converted, RecordLayout layout,
    ProgressSink& progress, RunBlocks& blocks,
    ConvertedFileComparison::Extent extent = ConvertedFileComparison::Extent::UntilADifference);

// Compares the report at reportPath with the whole conversion of its backup (BackupFileName), in the layout
// the backup's name selects, exactly as the in-place run chose it: a match, an incomplete conversion, or
// where they differ. Changes nothing. A symbolic link at either name is refused (681): nothing is compared
// through a link unasked, and a backup is never one; the caller names the file a followed link points to.
// Throws EInOutError at the first failed file operation (2 when there is no backup).
ComparisonResult VerifyReportFile(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks);
// The same for a report open already, read from where it stands (its start, for a whole comparison). With
// PutOnStableStorage a matching pair is flushed, both files and their folder, before it is called a match:
// a run killed before its flush leaves a pair that matches but may not outlive a power cut.
enum class MatchingPair { LeaveAsItIs, PutOnStableStorage };
ComparisonResult CompareOpenReportWithBackup(InputFile& converted, const NativeString& reportPath,
                                             ProgressSink& progress, RunBlocks& blocks,
                                             MatchingPair pair = MatchingPair::LeaveAsItIs);

// How a report stands against its backup, as a re-run, --info and --verify tell it.
enum class BackupState {
    NoBackup,       // the backup name is free
    ReportMissing,  // only the backup is there: a run stopped between its rename and its first write
    Matches,        // the report is exactly the conversion of its backup
    Incomplete,     // the report is an exact beginning of that conversion: a run stopped while writing
    Swapped,        // the backup is the conversion (or a beginning of it) of the report: a restore stopped
    Differs,        // none of these
};
struct BackupComparison {
    BackupState state = BackupState::NoBackup;
    ComparisonResult result;  // for Matches, Incomplete, Swapped (the backup against the report's conversion)
                              // and Differs
};
BackupComparison CompareWithBackup(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks);
// The same for a report open already, read from its start (and again from its start for the other way
// round); `pair` as for CompareOpenReportWithBackup.
BackupComparison CompareOpenReportBothWays(InputFile& report, const NativeString& reportPath, ProgressSink& progress,
                                           RunBlocks& blocks, MatchingPair pair = MatchingPair::LeaveAsItIs);

#endif
