#ifndef JAROKONV_FILE_TASKS_H
#define JAROKONV_FILE_TASKS_H

#include "JsonObject.h"
#include "ReasonToSkip.h"
#include "run/ConvertReportFile.h"
#include "run/FlushGroup.h"
#include "base/NativeString.h"
#include "base/ProgressSink.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

using ConvertFunction = std::function<ConversionResult(const NativeString& reportPath, ProgressSink& progress)>;

// Why a file is not to be converted in place, or nothing, by its name (see ReasonToSkipByName).
using ReasonToSkipFunction = std::function<std::optional<SkipReason>(const NativeString& reportPath)>;

// How one file's work ended, as the summary counts it and --json names it. Failed, Differs, Incomplete,
// NotConverted and NotRestored make the exit status 1. Incomplete: --verify found an exact beginning of the
// backup's conversion, what a stopped run leaves. NotConverted: --verify found a report that is not
// converted beside an earlier backup.
enum class Outcome {
    Converted,
    Skipped,
    Failed,
    Described,
    Matches,
    Differs,
    Incomplete,
    NotConverted,
    Restored,
    NotRestored
};

// A line for standard error that is no failure, printed after "amconv: NAME: ". --quiet keeps warnings only:
// what the user must act on (text left out after an end mark, a file skipped as a link or for its name),
// never what is done already (a converted pair, a backup).
struct TaskNote {
    NativeString text;
    bool isWarning = false;
};

// What one file's work gives when it does not fail: the line for standard output (none when empty), notes
// for standard error, and the fields --json adds for it.
struct TaskOutcome {
    TaskOutcome(Outcome ending = Outcome::Converted, NativeString line = NativeString())
        : outcome(ending), resultLine(std::move(line))
    {
    }
    Outcome outcome;
    NativeString resultLine;
    std::vector<TaskNote> notes;
    JsonObject fields;
};

// One file's work in a batch: `name` is what its failure line shows; `work` does it, with the progress
// bar, and returns what to print; `identity` names the file(s) in its --json line ({"file": name} when empty).
struct FileTask {
    FileTask(NativeString shownName, std::function<TaskOutcome(ProgressSink& progress)> fileWork,
             JsonObject jsonIdentity = JsonObject())
        : name(std::move(shownName)), work(std::move(fileWork)), identity(std::move(jsonIdentity))
    {
    }
    NativeString name;
    std::function<TaskOutcome(ProgressSink& progress)> work;
    JsonObject identity;
};

// How a batch prints: lines for people, only the failures and warnings (--quiet), or one JSON object per
// file (--json, with "mode" set to `jsonMode`).
struct OutputStyle {
    enum class Kind { Lines, Quiet, Json } kind = Kind::Lines;
    const char* jsonMode = "convert";
};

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
// conversion left the file alone for a reason of its own (leftAloneFor, a SkipReason); the result line for
// each converted file. The names are expanded first (see TasksForFiles). `flushes` is the group `convert`
// hands its files to, if any.
int ConvertFiles(const std::vector<NativeString>& names, const ConvertFunction& convert,
                 const ReasonToSkipFunction& skip = ReasonToSkipFunction(), const OutputStyle& style = OutputStyle(),
                 FlushGroup* flushes = nullptr);

#endif
