#include "PathNames.h"

#include <windows.h>

std::wstring NameAfterLastBackslashOrColon(const std::wstring& path)
{
    const std::size_t separator = path.find_last_of(L"\\:");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::wstring ApplicationTitleFromExePath(const std::wstring& exePath)
{
    const std::size_t separator = exePath.find_last_of(L'\\');
    std::wstring title = separator == std::wstring::npos ? exePath : exePath.substr(separator + 1);
    title = title.substr(0, title.find(L'.'));
    if (title.size() > 1) {
        // The system's own case mapping, as for every other text the window shows.
        CharLowerBuffW(&title[1], static_cast<DWORD>(title.size() - 1));
    }
    return title;
}
