#ifndef JAROKONV_BATCH_REPORT_H
#define JAROKONV_BATCH_REPORT_H

#include "ConsoleText.h"
#include "FileTask.h"
#include "FailureText.h"

#include <cstddef>
#include <map>

// What a batch prints as its files end, in the style asked for, and the count of outcomes at its end.
class BatchReport {
public:
    explicit BatchReport(const OutputStyle& style) : style_(style) {}

    // A file whose work ended with `outcome`: its notes on standard error, then its line on standard output.
    void Ended(const FileTask& task, const TaskOutcome& outcome);
    // A file whose work failed: its failure line on standard error.
    void Failed(const FileTask& task, const FileFailure& failure);

    // An interruption: its line, naming the file it stopped (when `task` is given) and where that file's
    // original is; returns the exit status it asks for. No count follows for people: the batch ends here;
    // --json ends with its count object all the same.
    int Interrupted(const FileTask* task = nullptr, const FileFailure* failure = nullptr);

    // Prints the count of outcomes when the batch had more than one file (with --quiet only when something
    // failed or was skipped for the user to act on), and returns the exit status (see RunFileTasks). --json always ends with one count object:
    // {"mode":...,"outcome":"counts","code":0,"files":N,"converted":N,...,"exit_status":S}, each outcome
    // met counted under its --json name.
    int Finish();

private:
    void WriteJson(const FileTask* task, const char* outcome, const JsonObject& fields);
    void WriteJsonCounts(int exitStatus);
    bool Quiet() const { return style_.kind == OutputStyle::Kind::Quiet; }

    OutputStyle style_;
    ResultOutput results_;
    std::map<Outcome, std::size_t> counts_;  // each outcome met, how often
    std::size_t files_ = 0;
    std::size_t interruptedFiles_ = 0;  // the file an interruption stopped
    bool anyFailed_ = false;
    bool leftForTheUser_ = false;  // a file skipped for a reason the user must act on: --quiet counts it too
};

#endif
