#ifndef JAROKONV_PATH_SEPARATORS_H
#define JAROKONV_PATH_SEPARATORS_H

#include <cstddef>
#include <string>

// Where the names of a path are divided. The wide form is for Windows paths: "\" and "/" separate folders,
// and ":" ends a drive ("C:ab" is "ab" on drive C). The narrow form is for POSIX paths: "/".

inline bool IsFolderSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
inline bool IsFolderSeparator(char c) { return c == '/'; }

// The position of a path's last separator (a folder separator, or a drive's ":"), after which its last name
// begins; npos when the path is a name alone.
inline std::size_t LastSeparator(const std::wstring& path) { return path.find_last_of(L"\\/:"); }
inline std::size_t LastSeparator(const std::string& path) { return path.find_last_of('/'); }

// The part of a path after its last separator.
template <typename Char>
std::basic_string<Char> NameAfterLastSeparator(const std::basic_string<Char>& path)
{
    const std::size_t separator = LastSeparator(path);
    return separator == std::basic_string<Char>::npos ? path : path.substr(separator + 1);
}

// The part of a path up to and with its last separator, where a new name in the same folder goes; empty
// for a name alone.
template <typename Char>
std::basic_string<Char> FolderPartWithSeparator(const std::basic_string<Char>& path)
{
    return path.substr(0, path.size() - NameAfterLastSeparator(path).size());
}

#endif
