// The held folder and files on Windows. A file is opened once, with read and delete access and read sharing
// only: from then on no other program can write, rename or delete it, and every step acts on that handle,
// never on a name, each rename naming a full path. ReplaceFileW is not used: it gives the replacement the
// replaced file's security and creation time, and a restored file must be the backup as it was.
#include "platform/HeldFile.h"

#include "base/ErrorCodes.h"
#include "base/PathSeparators.h"
#include "platform/SystemCalls.h"
#include "platform/WindowsFileHelpers.h"
#include "platform/WindowsFileLocation.h"

#include <windows.h>

NameStep NameStep::Taken() { return NameStep(AlreadyExistsCode); }

bool NameStep::NameTaken() const { return code_ == AlreadyExistsCode || code_ == FileExistsCode; }

EInOutError NameStep::Failure(const NativeString& path) const { return EInOutError(static_cast<int>(code_), path); }

struct HeldFolder::System {
    NativeString path;
};

HeldFolder::HeldFolder(const NativeString& pathInIt) : system_(new System{pathInIt}) {}

HeldFolder::~HeldFolder() = default;

NativeString HeldFolder::PathOf(const NativeString& name) const { return FolderPartWithSeparator(system_->path) + name; }

// A taken name is found by the rename that would use it.
NativeString HeldFolder::FreeName(const std::function<NativeString(std::uint64_t random)>& nameFor) const
{
    return nameFor(TemporaryNameNumber());
}

NameStep HeldFolder::Exchange(const NativeString&, const NativeString&) const
{
    return NameStep(NotSupportedCode, true);
}

// A handle to a folder flushes with the right to add a file to it, which the renames needed already.
NameStep HeldFolder::Flush() const
{
    const NativeString folderPath =
        FolderPartWithSeparator(system_->path).empty() ? NativeString(L".") : FolderPartWithSeparator(system_->path);
    const Handle folder(SystemCall().CreateFileW(folderPath.c_str(), FILE_ADD_FILE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                        folderPath);
    if (folder.Get() == INVALID_HANDLE_VALUE || !SystemCall().FlushFileBuffers(folder.Get()))
        return NameStep(LastError(folderPath).Code());
    return NameStep::Done();
}

struct HeldFile::System {
    NativeString fullPath;
    std::unique_ptr<Handle> file;
    BY_HANDLE_FILE_INFORMATION information{};
    std::uint64_t size = 0;
};

HeldFile::HeldFile(const HeldFolder& folder, const NativeString& path)
    : folder_(folder), path_(path), name_(NameAfterLastSeparator(path)), system_(std::make_unique<System>())
{
    RefuseNameWindowsChanges(path);
    system_->fullPath = FullPath(path);
    // Another program that has the file open for writing (or at all, without sharing it) fails this open
    // with 32. A link or junction at the name is opened as itself, and refused.
    try {
        system_->file = OpenHandle(path, GENERIC_READ | DELETE, FILE_SHARE_READ, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN);
    } catch (const EInOutError& failure) {
        throw TellingAFolder(failure, path);
    }
    system_->information = RequireRegularFile(*system_->file);
    if ((system_->information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        RefuseAsNotARegularFile(path);
    // A link that the system followed all the same (Wine follows Unix links without a word): its target
    // lives elsewhere, and is never moved in or removed.
    if (LocationOfHeldFile(system_->file->Get(), path).reachedThroughLink)
        RefuseAsNotARegularFile(path);
    system_->size = (static_cast<std::uint64_t>(system_->information.nFileSizeHigh) << 32) |
                    system_->information.nFileSizeLow;
}

HeldFile::~HeldFile() = default;

std::uint64_t HeldFile::Size() const { return system_->size; }

std::size_t HeldFile::Read(char* buffer, std::size_t capacity)
{
    DWORD count = 0;
    if (!SystemCall().ReadFile(system_->file->Get(), buffer, ClampedCount(capacity), &count, nullptr))
        ThrowLastError(system_->file->Path());
    return count;
}

void HeldFile::Rewind()
{
    LARGE_INTEGER start = {};
    if (!SystemCall().SetFilePointerEx(system_->file->Get(), start, nullptr, FILE_BEGIN))
        ThrowLastError(system_->file->Path());
}

// Asked of attributes only, sharing everything, so that it disturbs no other program.
bool HeldFile::IsNamed(const NativeString& name) const
{
    const NativeString path = folder_.PathOf(name);
    const Handle other(SystemCall().CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                                nullptr),
                       path);
    BY_HANDLE_FILE_INFORMATION information;
    return other.Get() != INVALID_HANDLE_VALUE && SystemCall().GetFileInformationByHandle(other.Get(), &information) &&
           information.dwVolumeSerialNumber == system_->information.dwVolumeSerialNumber &&
           information.nFileIndexHigh == system_->information.nFileIndexHigh &&
           information.nFileIndexLow == system_->information.nFileIndexLow;
}

bool HeldFile::Unchanged(bool) const { return true; }

NameStep HeldFile::MoveTo(const NativeString&, const NativeString& to) const
{
    const NativeString fullPath = to == name_ ? system_->fullPath : FolderPartWithSeparator(system_->fullPath) + to;
    return NameStep(static_cast<long>(RenameByHandle(*system_->file, fullPath)));
}

// Marked for deletion, the file goes when its handle is closed, here.
NameStep HeldFile::Remove(const NativeString&)
{
    if (const DWORD error = MarkForDeletion(*system_->file))
        return NameStep(static_cast<long>(error));
    system_->file.reset();
    return NameStep::Done();
}

NameStep HeldFile::RemoveOnlyAsThisFile(const NativeString& name) { return Remove(name); }

bool HeldFile::LostItsName() const { return true; }

bool HeldFile::LostAName() const { return false; }

bool HeldFile::Nameless() const { return false; }

HeldFile::Copy HeldFile::WriteCopy(const NativeString&) const { return {}; }

NameStep HeldFile::Flush() const { return NameStep::Done(); }

bool RemoveIfSecondNameOf(const HeldFolder&, const NativeString&, const NativeString&) { return false; }

unsigned long ThisProcessNumber() { return GetCurrentProcessId(); }

bool RenamesMayLeaveSecondNames() { return false; }

bool SwapsNamesInOneStep() { return false; }
