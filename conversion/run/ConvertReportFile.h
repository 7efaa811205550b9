#ifndef JAROKONV_CONVERT_REPORT_FILE_H
#define JAROKONV_CONVERT_REPORT_FILE_H

#include "base/NativeString.h"
#include "base/ProgressSink.h"
#include "platform/FileLayer.h"
#include "run/LeaveAlone.h"
#include "run/RunBlocks.h"

#include <cstdint>
#include <functional>
#include <optional>

class FlushGroup;
class InputFile;

// What a run read beyond the text it converted: the 0x1A where the text ended (counted from the file's
// start, as --info gives it) and how many bytes followed that mark; they are not converted and stay only in
// the input.
struct ConversionResult {
    // The report the run converted in place: the path given with the file's own name (on Windows the long
    // name of a short one), or where a link's target lives.
    NativeString convertedPath;
    std::optional<std::uint64_t> endMarkOffset;
    std::uint64_t bytesAfterEndMark = 0;
    // Why the report was left alone, with leaveAloneForReasons: then nothing changed.
    std::optional<SkipReason> leftAloneFor;
};

// What a caller may allow a run beyond its defaults.
struct ConvertOptions {
    // Convert a report whose owner the converted file cannot keep (on POSIX another user's report, run
    // neither as its owner nor as root): the converted file then belongs to whoever runs the conversion.
    // Without it such a report is refused with 1307 before anything changes. No effect on Windows, where
    // a new file takes its folder's security.
    bool allowOwnerChange = false;
    // Where the converted file and its original go, both still open, for a batch to flush the file
    // together with others (see FlushGroup): the run is then done only once that flush has passed, and
    // undone should it fail. Without one, the run flushes it itself before it returns.
    FlushGroup* flushLater = nullptr;
    // Leave the report alone when the open report gives a reason to (see ReasonToSkipOpenReport): a followed
    // link's file by its own name, which only the open sees, and any report by what it holds. The look reads
    // through the report, which the run then reads again from its start: it costs no open of its own.
    bool leaveAloneForReasons = false;
    // A report's name that is a symbolic link: convert the file it points to where it lives (its backup in
    // that file's folder, with that file's rights), the link looked at once, by the open. Without it such a
    // name is refused with 681, since converting it beside the link would copy a file from elsewhere into the
    // link's folder.
    bool followLinks = false;
};

// Converts the report at reportPath in place: renames it to its backup name, reads the backup and writes
// the new layout under reportPath, as a new file with the report's access rights. Only a regular file is
// converted, and none that another program has open for writing (32); a symbolic link as `options` says. Returns when
// both files are converted, on stable storage with both their names (a power cut then undoes nothing), and closed;
// throws EInOutError at the first failed file operation, with whatever it had opened closed again. A run over a backup
// that another program wrote meanwhile, or whose converted file was removed or replaced by another, fails (32). A
// failure after the rename, of any kind (the progress sink may throw to interrupt the run), is undone before it goes
// on: the partly converted file is removed and the backup renamed back, each only while its name still names the run's
// own file; the error then says the original is back (OriginalBackAs), or where it was kept and why (OriginalKeptAs,
// UndoFailureCode, IncompleteLeftAs).
ConversionResult ConvertReportFile(const NativeString& reportPath, ProgressSink& progress);
// The same, through the caller's blocks: a batch converts all its files through one pair.
ConversionResult ConvertReportFile(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks,
                                   const ConvertOptions& options = ConvertOptions());

// Converts inputPath by the same rules into a new file outputPath, the layout chosen by inputPath's name.
// The input is left untouched and no backup is made; an existing outputPath is never replaced (80). An
// input that is a symbolic link is refused (681) or followed, as `links` says: a link planted in a shared
// folder never copies a file it cannot list into a new file of the runner's. The new file may belong to
// whoever runs the conversion. It is written under a temporary name in outputPath's folder and takes
// outputPath only once whole, so a run stopped before leaves no cut-off outputPath. It is on stable storage
// when this returns, or, with
// `flushLater`, once that group's flush passed for it. When the run fails, the file it created is removed
// again, only while its name still names it (on Windows where it could be created with the right to delete).
ConversionResult ConvertIntoNewFile(const NativeString& inputPath, const NativeString& outputPath,
                                    ProgressSink& progress, RunBlocks& blocks, FlushGroup* flushLater = nullptr,
                                    LinkAtName links = LinkAtName::Refuse);

#endif
