#ifndef JAROKONV_FILE_TASKS_H
#define JAROKONV_FILE_TASKS_H

#include "FileTask.h"
#include "ReasonToSkip.h"
#include "run/ConvertReportFile.h"
#include "run/FlushGroup.h"
#include "base/NativeString.h"
#include "base/ProgressSink.h"

#include <functional>
#include <optional>
#include <vector>

using ConvertFunction = std::function<ConversionResult(const NativeString& reportPath, ProgressSink& progress)>;

// Why a file is not to be converted in place, or nothing, by its name (see ReasonToSkipByName in
// run/LeaveAlone.h).
using ReasonToSkipFunction = std::function<std::optional<SkipReason>(const NativeString& reportPath)>;

// The result line for `shownName` that a conversion wrote, and a warning when the text ended at an end
// mark with bytes after it: those bytes were not converted and are only in `keptIn` (the backup, or the
// input of a new file).
TaskOutcome ConvertedOutcome(const NativeString& resultLine, const ConversionResult& result,
                             const NativeString& keptIn);

// Runs each task in order: its notes on standard error, then its own line on standard output; or the
// failure line (see FailureLine) on standard error; then on to the next task whatever the failure was. A
// batch of more than one file ends with a count of the outcomes on standard error.
// Returns the exit status: 0 when every task succeeded (a skip or a warning is no failure), 1 when any
// failed (or its outcome says it did not succeed) or a result line could not be written. An interruption
// (see Interruption.h) ends the batch at once: its line names the file it stopped, and the status is the
// one it asks for.
// A task that hands its files to `flushes` is done only once the group's flush passed for them: its lines,
// its JSON object and its place in the count, and those of every task after it, wait for that flush,
// which comes every few files, at the end and before an interruption's line. A failed flush fails its task,
// the file undone.
int RunFileTasks(const std::vector<FileTask>& tasks, const OutputStyle& style = OutputStyle(),
                 FlushGroup* flushes = nullptr);

// Converts each file in order with `convert`, unless `skip` (when given) names a reason not to, or the
// conversion left the file alone for a reason it found (leftAloneFor); the result line for
// each converted file. The names are expanded first (see TasksForFiles). `flushes` is the group `convert`
// hands its files to, if any.
int ConvertFiles(const std::vector<NativeString>& names, const ConvertFunction& convert,
                 const ReasonToSkipFunction& skip = ReasonToSkipFunction(), const OutputStyle& style = OutputStyle(),
                 FlushGroup* flushes = nullptr);

#endif
