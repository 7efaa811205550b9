// On Windows, whose shells leave wildcards to the program, a name with * or ? in its last part is expanded here.
#include "FileNames.h"

#include "FoundFailure.h"
#include "Messages.h"
#include "base/ErrorCodes.h"

#include "base/InOutError.h"
#include "base/PathSeparators.h"
#include "run/Folder.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

bool SameIgnoringCase(wchar_t a, wchar_t b) { return a == b || CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL; }

// Case-blind first, so that "a.AMB" and "A.AMB" sit together; then by code unit, so that the order is total.
bool ComesBefore(const std::wstring& a, const std::wstring& b)
{
    const int order =
        CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE);
    return order != CSTR_EQUAL ? order == CSTR_LESS_THAN : a < b;
}

// The files in the pattern's folder whose names match its last part, sorted; throws EInOutError when the
// folder cannot be listed.
std::vector<std::wstring> MatchingFiles(const std::wstring& pattern)
{
    const std::wstring lastPart = NameAfterLastSeparator(pattern);
    const std::wstring folder = pattern.substr(0, pattern.size() - lastPart.size());
    WIN32_FIND_DATAW found;
    // FindExInfoStandard and no flags: the basic level and large fetches need Windows 7.
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES)
            return {};
        throw EInOutError(static_cast<int>(error), pattern);
    }
    std::vector<std::wstring> files;
    DWORD error = ERROR_SUCCESS;
    while (error == ERROR_SUCCESS) {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && MatchesWildcards(found.cFileName, lastPart))
            files.push_back(folder + found.cFileName);
        if (!FindNextFileW(search, &found))
            error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_NO_MORE_FILES;
    }
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        throw EInOutError(static_cast<int>(error), pattern);
    std::sort(files.begin(), files.end(), ComesBefore);
    return files;
}

FileTask FailingTask(const std::wstring& name, const std::exception_ptr& failure)
{
    return {name, [failure](ProgressSink&) -> TaskOutcome { std::rethrow_exception(failure); }};
}

}  // namespace

const bool ExpandsWildcards = true;

bool MatchesWildcards(const std::wstring& name, const std::wstring& pattern)
{
    // The usual greedy match: on a mismatch, the last * takes one more character.
    std::size_t n = 0, p = 0, starAt = std::wstring::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || SameIgnoringCase(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::wstring::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

std::vector<FileTask> TasksForFiles(const std::vector<NativeString>& names,
                                    const std::function<FileTask(const NativeString& path)>& taskFor)
{
    std::vector<FileTask> tasks;
    for (const std::wstring& name : names) {
        // A pipe or a device is refused before anything, a search included, opens or lists it.
        try {
            Folder::RefuseDeviceName(name);
        } catch (const EInOutError&) {
            tasks.push_back(FailingTask(name, std::current_exception()));
            continue;
        }
        if (NameAfterLastSeparator(name).find_first_of(L"*?") == std::wstring::npos) {
            // A short 8.3 name (a batch file's %~s1) stands for the file's own: its backup is named after that.
            tasks.push_back(taskFor(Folder::WithEntryName(name)));
            continue;
        }
        try {
            const std::vector<std::wstring> files = MatchingFiles(name);
            if (files.empty())
                throw FoundFailure(Text(MessageId::NoFileMatches), FileNotFoundCode);
            for (const std::wstring& file : files)
                tasks.push_back(taskFor(file));
        } catch (...) {
            tasks.push_back(FailingTask(name, std::current_exception()));
        }
    }
    return tasks;
}
