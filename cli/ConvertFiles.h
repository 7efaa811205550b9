#ifndef JAROKONV_CONVERT_FILES_H
#define JAROKONV_CONVERT_FILES_H

#include "NativeString.h"
#include "ProgressSink.h"

#include <functional>
#include <vector>

using ConvertFunction = std::function<void(const NativeString& reportPath, ProgressSink& progress)>;

// One file's work in a batch: `name` is what its failure line shows; `work` does it, with the progress
// bar, and returns the line to print on standard output.
struct FileTask {
    NativeString name;
    std::function<NativeString(ProgressSink& progress)> work;
};

// The part of a path after its last separator: '/' on POSIX; '\', '/' or ':' on Windows.
NativeString NameAfterLastSeparator(const NativeString& path);

// "A <name> elkészült.": the line for a file that a conversion has written, its name made printable.
NativeString CompletionLine(const NativeString& writtenPath);

// Runs each task in order, one result line per task: the task's own line on standard output, or the
// failure line (see FailureLine) on standard error, then on to the next task whatever the failure was.
// Returns the exit status: 0 when every task succeeded, 1 when any failed or a result line could not be
// written.
int RunFileTasks(const std::vector<FileTask>& tasks);

// Converts each file in order with `convert`: RunFileTasks with the completion line for each file.
int ConvertFiles(const std::vector<NativeString>& paths, const ConvertFunction& convert);

#endif
