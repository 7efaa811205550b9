/*
 * Answers questions about a folder by passing each to the platform file layer, filtering leftover
 * names by their owner, and resolving a link by opening the file it leads to.
 */
#include "run/Folder.h"

#include "base/LeftoverNames.h"
#include "platform/FileLayer.h"

namespace Folder {

bool NameIsTaken(const NativeString& path) { return ::NameIsTaken(path); }

bool NameIsSymbolicLink(const NativeString& path) { return ::NameIsSymbolicLink(path); }

void RefuseDeviceName(const NativeString& path) { ::RefuseDeviceName(path); }

std::vector<NativeString> LeftoverNamesBeside(const NativeString& path)
{
    std::vector<NativeString> leftovers;
    for (const NativeString& name : NamesBeside(path, LeftoverNameBeginning())) {
        // A name with the leftover beginning counts only when LeftoverOwner can read an owner from
        // it.
        if (LeftoverOwner(name))
            leftovers.push_back(name);
    }
    return leftovers;
}

NativeString WithEntryName(const NativeString& path) { return ::WithEntryName(path); }

NativeString WhereNameLeads(const NativeString& path, bool followLink)
{
    if (!::NameIsTaken(path))
        return path;
    // With Refuse the open throws at a link, so a full path comes back only when the link was
    // followed.
    const InputFile file(path, followLink ? LinkAtName::Follow : LinkAtName::Refuse);
    const FileLocation location = file.Location();
    return location.reachedThroughLink ? location.fullPath : path;
}

}  // namespace Folder
