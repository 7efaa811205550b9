#ifndef JAROKONV_WINDOWS_FILE_LOCATION_H
#define JAROKONV_WINDOWS_FILE_LOCATION_H

#include "base/NativeString.h"
#include "platform/FileLocation.h"

#include <windows.h>

// Where a file held open lives, told from its handle, not from the name it was opened by: a link (made on
// Windows, or a Unix one that Wine follows without a word) opens its target, and a short 8.3 name opens a
// file whose own name is another. Throws EInOutError (with givenPath) when the system cannot say.
FileLocation LocationOfHeldFile(HANDLE file, const NativeString& givenPath);

#endif
