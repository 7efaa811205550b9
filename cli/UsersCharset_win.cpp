// The console's output code page through WideCharToMultiByte, whose best fit writes what a code page lacks
// as the nearest it has.
#include "UsersCharset.h"

#include <windows.h>

std::string InUsersCharset(const std::wstring& text)
{
    // 0 without a console: nothing says what a reader expects, so UTF-8, as ever.
    const UINT codePage = GetConsoleOutputCP();
    if (codePage == 0 || codePage == CP_UTF8 || text.empty())
        return ToUtf8(text);
    const int length = static_cast<int>(text.size());
    const int needed = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return ToUtf8(text);  // a code page the system cannot write
    std::string converted(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, &converted[0], needed, nullptr, nullptr);
    return converted;
}
