#ifndef JAROKONV_FOLDER_H
#define JAROKONV_FOLDER_H

#include "base/NativeString.h"

#include <vector>

// What a folder looks like, as a caller asks before it chooses what to do and what to say. Never for
// safety: every run looks again at the file it holds open.
namespace Folder {

// Whether anything (a file, a folder, a link, even a broken one) has this name.
bool NameIsTaken(const NativeString& path);

// Whether the name itself (its last part) is a symbolic link, even one to nothing.
bool NameIsSymbolicLink(const NativeString& path);

// On Windows throws EInOutError (AccessDeniedCode) when the path, told from its text alone, names a device
// or a pipe rather than a file on a disk; nothing elsewhere. Opens nothing.
void RefuseDeviceName(const NativeString& path);

// The names beside `path` that a stopped run of this program left there (see base/LeftoverNames.h); empty
// where the folder cannot be listed.
std::vector<NativeString> LeftoverNamesBeside(const NativeString& path);

// The path as given, its last name replaced by the name of the folder entry it stands for (on Windows the
// long name of a short 8.3 name, in the letter case of its folder); unchanged elsewhere.
NativeString WithEntryName(const NativeString& path);

// Where the file at `path` lives, looked at once, by an open: with `followLink` a link at the name is followed
// and the full path of the file it leads to given; otherwise a link is refused with 681, and a folder or
// a device as what it is (EInOutError). A name that nothing has is given back as it is: the caller reports
// it missing.
NativeString WhereNameLeads(const NativeString& path, bool followLink);

}  // namespace Folder

#endif
