#ifndef JAROKONV_CONVERT_FILES_H
#define JAROKONV_CONVERT_FILES_H

#include "run/ConvertReportFile.h"
#include "run/FlushGroup.h"
#include "base/NativeString.h"
#include "base/ProgressSink.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

using ConvertFunction = std::function<ConversionResult(const NativeString& reportPath, ProgressSink& progress)>;

// Why a file is not to be converted in place ("a backup"), or nothing.
using SkipCheck = std::function<std::optional<NativeString>(const NativeString& reportPath)>;

// What one file's work gives when it does not fail: the line for standard output (none when empty), and
// notes for standard error that are no failure (a skip, a warning), each printed after "amconv: NAME: ".
// A verdict such as "differs" is a result line too, yet not a success: it makes the exit status 1.
struct TaskOutcome {
    TaskOutcome(NativeString line = NativeString(), bool isSuccess = true)
        : resultLine(std::move(line)), succeeded(isSuccess)
    {
    }
    NativeString resultLine;
    std::vector<NativeString> notes;
    bool succeeded;
};

// One file's work in a batch: `name` is what its failure line shows; `work` does it, with the progress
// bar, and returns what to print.
struct FileTask {
    NativeString name;
    std::function<TaskOutcome(ProgressSink& progress)> work;
};

// "A <name> elkészült.": the line for a file that a conversion has written, its name (after the last '/' on
// POSIX; '\', '/' or ':' on Windows) made printable.
NativeString CompletionLine(const NativeString& writtenPath);

// The completion line, and a warning when the text ended at an end mark with bytes after it: those bytes
// were not converted and are only in `keptIn` (the backup, or the input of a new file).
TaskOutcome ConvertedOutcome(const NativeString& writtenPath, const ConversionResult& result,
                             const NativeString& keptIn);

// Runs each task in order: its notes on standard error, then its own line on standard output; or the
// failure line (see FailureLine) on standard error; then on to the next task whatever the failure was.
// Returns the exit status: 0 when every task succeeded (a skip or a warning is no failure), 1 when any
// failed (or its outcome says it did not succeed) or a result line could not be written.
// A task that hands its file to `flushes` is done only once the group's flush passed for it: its lines,
// and those of every task after it, wait for that flush, which comes every few files and at the end. A
// failed flush fails its task.
int RunFileTasks(const std::vector<FileTask>& tasks, FlushGroup* flushes = nullptr);

// Converts each file in order with `convert`, unless `skip` (when given) names a reason not to, or the
// conversion left the file alone for a reason of its own (leftAloneFor); the completion line for each
// converted file. The names are expanded first (see TasksForFiles). `flushes`
// is the group `convert` hands its files to, if any.
int ConvertFiles(const std::vector<NativeString>& names, const ConvertFunction& convert,
                 const SkipCheck& skip = SkipCheck(), FlushGroup* flushes = nullptr);

#endif
