#ifndef JAROKONV_WINDOWS_DEVICE_PATHS_H
#define JAROKONV_WINDOWS_DEVICE_PATHS_H

#include "base/NativeString.h"

// Whether a path stands for something other than a file on a disk, told from its text alone (nothing is
// opened, nothing asked of a device): a device's reserved name in any folder and with any extension, which
// the system turns into "\\.\CON"; and a path in the device namespace ("\\.\", "\\?\", "\??\") that does not
// go on into a disk's folders: a pipe, a port, a raw volume or disk, anything under GLOBALROOT but a volume;
// and a server's pipes or mailslots ("\\server\pipe\name").
bool NamesNoDiskFile(const NativeString& path);

#endif
