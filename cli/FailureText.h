#ifndef JAROKONV_FAILURE_TEXT_H
#define JAROKONV_FAILURE_TEXT_H

#include "FoundFailure.h"
#include "JsonObject.h"
#include "run/StoppedRuns.h"
#include "base/InOutError.h"
#include "base/NativeString.h"

#include <functional>
#include <optional>
#include <stdexcept>

// What amconv tells the user about one file that failed.
struct FileFailure {
    NativeString message;                  // the failure's own text, e.g. "File access denied"
    int code = 0;                          // the file error's code; for a pair's state, the code the window
                                           // meets in that folder; 0 for any other failure
    OriginalWhereabouts original;          // where the original is, as the run that failed found it
    std::optional<StoppedRun> stoppedRun;  // what a stopped run left, when that is why it failed
    EInOutError::Cause cause = EInOutError::Cause::Unstated;  // what the code alone would not tell
    bool saysWhatToDo = false;    // a FoundFailure or a stopped run: its text has the next step, no hint follows
    const char* state = nullptr;  // a FoundFailure's state, as --json names it
};


// Runs the work for one file and returns its failure, or nothing when it succeeded. Every kind of failure
// is caught: one file that fails, even for want of memory, must not end the batch.
std::optional<FileFailure> FailureOf(const std::function<void()>& work);

// "amconv: PATH: TEXT. HINT. The original is back as PATH." for a failed file: the error box's text as the
// window shows it, a plain hint for the codes users meet and where the original is now ("kept as BACKUP"
// when the run could not put it back, with why and what to do), in the language in use; names are made
// printable.
NativeString FailureLine(const NativeString& path, const FileFailure& failure);

// The same failure as --json gives it: "code", "message", "hint", where the original is (see
// WhereTheOriginalIsFields), "backup_state", and what a stopped run left ("stopped_run", "restore", ...).
JsonObject FailureFields(const FileFailure& failure);

// The hint for the failure's code, in the language in use; empty for codes without one.
NativeString FailureHint(const FileFailure& failure);

// The sentence of a failure line that says where the original is: "The original is back as R.AMB.", or kept
// as its backup (and why, and whether only its owner has rights to it); empty when the failure came before
// anything was moved.
NativeString WhereTheOriginalIs(const OriginalWhereabouts& original);

// The same as --json gives it: "original_back_as", "original_kept_as", "undo_failure_code",
// "incomplete_left_as", "converted_left_as", "original_for_owner_alone", each only when it is known.
JsonObject WhereTheOriginalIsFields(const OriginalWhereabouts& original);

#endif
