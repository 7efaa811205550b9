// The forms of a device-namespace path that reach into a disk's folders are few; everything else there is
// some device, so those forms are listed and the rest is refused.
#include "platform/WindowsDevicePaths.h"

#include "base/InOutError.h"
#include "platform/WindowsFileHelpers.h"

#include <windows.h>

#include <cwctype>

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Whether `text` begins with `start`, ASCII letters in any case, a backslash in `start` matching either
// separator.
bool BeginsWith(const NativeString& text, const wchar_t* start)
{
    std::size_t i = 0;
    for (; start[i] != L'\0'; ++i) {
        if (i >= text.size())
            return false;
        const wchar_t c = text[i];
        if (start[i] == L'\\' ? !IsSeparator(c) : std::towupper(c) != std::towupper(start[i]))
            return false;
    }
    return true;
}

// Whether, from `at`, a separator comes with something after it: a folder's content, not the volume itself.
bool GoesOnAfterSeparator(const NativeString& text, std::size_t at)
{
    return at + 1 < text.size() && IsSeparator(text[at]);
}

// Whether a share path's part after its "\\" ("server\pipe\name") names a server's pipes or mailslots, which
// are no share of files: "\\server\pipe\name" connects to the pipe as "\\.\pipe\name" does.
bool IsPipeOrMailslotShare(const NativeString& afterServerStart)
{
    std::size_t server = 0;
    while (server < afterServerStart.size() && !IsSeparator(afterServerStart[server]))
        ++server;
    const NativeString share = afterServerStart.substr(server);
    for (const wchar_t* start : {L"\\pipe", L"\\mailslot"}) {
        const std::size_t length = std::char_traits<wchar_t>::length(start);
        if (BeginsWith(share, start) && (share.size() == length || IsSeparator(share[length])))
            return true;
    }
    return false;
}

// The part after "\\?\" (or "\\.\", "\??\") of a path on a disk: a drive ("C:\..."), a share ("UNC\server\..."),
// a volume by its name ("Volume{guid}\...") or by its device ("GLOBALROOT\Device\HarddiskVolume3\...", also a
// shadow copy's "HarddiskVolumeShadowCopy2\...").
bool ReachesIntoADisk(const NativeString& rest)
{
    if (rest.size() >= 2 && IsAsciiLetter(rest[0]) && rest[1] == L':')
        return GoesOnAfterSeparator(rest, 2);
    if (BeginsWith(rest, L"UNC\\"))
        return rest.size() > 4 && !IsPipeOrMailslotShare(rest.substr(4));
    if (BeginsWith(rest, L"Volume{")) {
        const std::size_t end = rest.find(L'}');
        return end != NativeString::npos && GoesOnAfterSeparator(rest, end + 1);
    }
    for (const wchar_t* device : {L"GLOBALROOT\\Device\\HarddiskVolumeShadowCopy", L"GLOBALROOT\\Device\\HarddiskVolume"}) {
        if (!BeginsWith(rest, device))
            continue;
        std::size_t at = std::char_traits<wchar_t>::length(device);
        const std::size_t digits = at;
        while (at < rest.size() && rest[at] >= L'0' && rest[at] <= L'9')
            ++at;
        return at > digits && GoesOnAfterSeparator(rest, at);
    }
    return false;
}

// The path as the system takes it: "\\?\" and "\??\" as written, anything else made full as CreateFileW
// makes it (a device's reserved name becomes "\\.\CON", "//./pipe/x" becomes "\\.\pipe\x", ".." is resolved).
NativeString AsTheSystemTakesIt(const NativeString& path)
{
    if (path.compare(0, 4, L"\\\\?\\") == 0 || path.compare(0, 4, L"\\??\\") == 0)
        return path;
    try {
        return FullPath(path);
    } catch (const EInOutError&) {
        return path;  // no full path: CreateFileW fails on it as well
    }
}

}  // namespace

bool NamesNoDiskFile(const NativeString& path)
{
    const NativeString taken = AsTheSystemTakesIt(path);
    const bool deviceNamespace = taken.compare(0, 4, L"\\\\.\\") == 0 || taken.compare(0, 4, L"\\\\?\\") == 0 ||
                                 taken.compare(0, 4, L"\\??\\") == 0;
    if (deviceNamespace)
        return !ReachesIntoADisk(taken.substr(4));
    return taken.compare(0, 2, L"\\\\") == 0 && IsPipeOrMailslotShare(taken.substr(2));
}
