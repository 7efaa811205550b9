#ifndef JAROKONV_CONVERT_FILES_H
#define JAROKONV_CONVERT_FILES_H

#include "NativeString.h"
#include "ProgressSink.h"

#include <functional>
#include <vector>

using ConvertFunction = std::function<void(const NativeString& reportPath, ProgressSink& progress)>;

// The part of a path after its last separator: '/' on POSIX; '\', '/' or ':' on Windows.
NativeString FileNamePart(const NativeString& path);

// Converts each file in order with `convert`, one result line per file: "A <name> elkészült." on standard
// output, or the failure line (see FailureLine) on standard error, then on to the next file whatever the
// failure was. Returns the exit status: 0 when every file was converted, 1 when any failed or a result
// line could not be written.
int ConvertFiles(const std::vector<NativeString>& paths, const ConvertFunction& convert);

#endif
