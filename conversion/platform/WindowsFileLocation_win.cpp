// Where a held file lives comes from what the system answers for the handle and for the folder of the name
// given: the same folder (same volume, same path) and the same entry (the name given is the file's own, or
// the short form of it) mean the file lives under the name given; anything else is a link.
#include "platform/WindowsFileLocation.h"

#include "base/PathSeparators.h"
#include "platform/SystemCalls.h"
#include "platform/WindowsFileHelpers.h"

#include <memory>
#include <optional>
#include <vector>

namespace {

// The handle's path on its volume, without the drive ("\folder\name"), as the system resolved it.
NativeString PathOnVolume(HANDLE file, const NativeString& givenPath)
{
    std::vector<char> buffer(sizeof(FILE_NAME_INFO) + 2048 * sizeof(wchar_t));
    for (;;) {
        auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
        if (SystemCall().GetFileInformationByHandleEx(file, FileNameInfo, info, static_cast<DWORD>(buffer.size())))
            return NativeString(info->FileName, info->FileNameLength / sizeof(wchar_t));
        const EInOutError failure = LastError(givenPath);
        if (failure.Code() != ERROR_MORE_DATA || buffer.size() > (1u << 20))
            throw failure;
        buffer.resize(buffer.size() * 2);
    }
}

DWORD VolumeOf(HANDLE file, const NativeString& givenPath)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!SystemCall().GetFileInformationByHandle(file, &information))
        ThrowLastError(givenPath);
    return information.dwVolumeSerialNumber;
}

NativeString FolderWithSeparator(NativeString folder)
{
    if (folder.empty() || !IsFolderSeparator(folder.back()))
        folder += L'\\';
    return folder;
}

// The handle's full path with its drive ("C:\..." or "\\server\share\..."), without the "\\?\" prefix
// that would lift the path length limit the run keeps.
NativeString FullPathOfHandle(HANDLE file, const NativeString& givenPath)
{
    std::wstring path(MAX_PATH + 8, L'\0');
    for (;;) {
        const DWORD length = SystemCall().GetFinalPathNameByHandleW(file, &path[0], static_cast<DWORD>(path.size()),
                                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            ThrowLastError(givenPath);
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length + 1);
    }
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        return L"\\" + path.substr(7);
    if (path.compare(0, 4, L"\\\\?\\") == 0)
        return path.substr(4);
    return path;
}

// Whether the folder of the name given is the folder the held file lives in.
bool InFolderOfName(HANDLE file, const NativeString& folderOfFile, const NativeString& givenFullPath)
{
    const NativeString folderPath = givenFullPath.substr(0, LastSeparator(givenFullPath) + 1);
    const std::unique_ptr<Handle> folder =
        OpenHandle(folderPath, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    return VolumeOf(folder->Get(), givenFullPath) == VolumeOf(file, givenFullPath) &&
           FolderWithSeparator(PathOnVolume(folder->Get(), givenFullPath)) == folderOfFile;
}

// The long name of the folder entry a name stands for: itself, or the long name of a short 8.3 name. A
// link's entry is the link's own name, never its target's. None where no entry has the name; the search
// leaves the system's reason as the last error. An answer that is neither the name nor the entry's short
// name is the system's for something else (a device: "CON.AMB" finds "CON"): none either.
std::optional<NativeString> FoundEntryName(const NativeString& path)
{
    WIN32_FIND_DATAW entry;
    const HANDLE search = SystemCall().FindFirstFileW(path.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    SystemCall().FindClose(search);
    const NativeString name = NameAfterLastSeparator(path);
    const auto sameIgnoringCase = [&name](const wchar_t* other) {
        return CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), other, -1, TRUE) == CSTR_EQUAL;
    };
    if (!sameIgnoringCase(entry.cFileName) && !sameIgnoringCase(entry.cAlternateFileName)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    return NativeString(entry.cFileName);
}

// The same, for a name that must have an entry: throws the search's failure otherwise.
NativeString EntryNameOf(const NativeString& path)
{
    const std::optional<NativeString> name = FoundEntryName(path);
    if (!name)
        ThrowLastError(path);
    return *name;
}

// The path as given, its last name replaced by `name`.
NativeString WithLastName(const NativeString& path, const NativeString& name)
{
    return path.substr(0, LastSeparator(path) + 1) + name;  // npos + 1 is 0: a bare name has no folder part
}

}  // namespace

NativeString WithEntryName(const NativeString& path)
{
    // A wildcard would make the search match another file, and a dot or blank at the end would be dropped
    // by it: such a name stays as given, for the run to refuse.
    if (path.empty() || path.find_first_of(L"*?") != NativeString::npos || path.back() == L'.' || path.back() == L' ')
        return path;
    const std::optional<NativeString> entryName = FoundEntryName(path);
    return entryName ? WithLastName(path, *entryName) : path;
}

FileLocation LocationOfHeldFile(HANDLE file, const NativeString& givenPath)
{
    const NativeString onVolume = PathOnVolume(file, givenPath);
    const std::size_t separator = LastSeparator(onVolume);
    const NativeString ownName = separator == NativeString::npos ? onVolume : onVolume.substr(separator + 1);
    const NativeString folderOfFile = separator == NativeString::npos ? L"\\" : onVolume.substr(0, separator + 1);

    const NativeString givenFullPath = FullPath(givenPath);
    const NativeString givenName = NameAfterLastSeparator(givenFullPath);
    const bool ownEntry = InFolderOfName(file, folderOfFile, givenFullPath) &&
                          (givenName == ownName || EntryNameOf(givenFullPath) == ownName);

    FileLocation location;
    location.reachedThroughLink = !ownEntry;
    location.ownPath = WithLastName(givenPath, ownName);
    // Asked only of a link: not every file system answers it, and a file under its own name needs none.
    location.fullPath = ownEntry ? givenFullPath : FullPathOfHandle(file, givenPath);
    return location;
}
