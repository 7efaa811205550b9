#ifndef JAROKONV_FILE_TASK_H
#define JAROKONV_FILE_TASK_H

#include "JsonObject.h"
#include "base/NativeString.h"
#include "base/ProgressSink.h"

#include <functional>
#include <utility>
#include <vector>

// What a batch is made of and what each of its files gives back: the words that the naming of files, the
// running of the batch and its report all share.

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

#endif
