#ifndef JAROKONV_FILE_LOCATION_H
#define JAROKONV_FILE_LOCATION_H

#include "base/NativeString.h"

// Where a file opened for reading lives.
struct FileLocation {
    // The name given is a link: it leads to a file in another folder, or to another name in its folder.
    bool reachedThroughLink = false;
    // The path as given, its last name replaced by the file's own (on Windows the long name of a short 8.3
    // name, in the letter case of its folder): the name a run in place works on.
    NativeString ownPath;
    // The file's full path, where it lives (a link's target); for a file under its own name, the full path
    // of the name given.
    NativeString fullPath;
};

#endif
