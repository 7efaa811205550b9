#ifndef JAROKONV_FILE_NAMES_H
#define JAROKONV_FILE_NAMES_H

#include "FileTask.h"
#include "base/NativeString.h"

#include <functional>
#include <vector>

// One task for each file that the command line's names stand for, made by `taskFor`.
// On Windows, whose shells leave wildcards to the program, a name whose last part holds * or ? stands for
// the files (never folders) in its folder that match it, sorted by name with letter case ignored, in ordinal
// (code unit) order, as an NTFS folder lists them; a pattern that matches nothing, or whose folder cannot
// be listed, becomes a task that fails for that name. On POSIX the shell has expanded the names already and
// each name stands for itself.
std::vector<FileTask> TasksForFiles(const std::vector<NativeString>& names,
                                    const std::function<FileTask(const NativeString& path)>& taskFor);

// Whether amconv expands * and ? itself (Windows), as --help then says; elsewhere the shell does.
extern const bool ExpandsWildcards;

#ifdef _WIN32
// Whether `name` matches `pattern`: * stands for any run of characters, ? for exactly one; letter case is
// ignored. A search by pattern also finds files by their short 8.3 names ("REPORT~1.AMB" for
// "report.AMBX"); this keeps only the names the user sees.
bool MatchesWildcards(const std::wstring& name, const std::wstring& pattern);
#endif

#endif
