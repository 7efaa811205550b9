#ifndef JAROKONV_POSIX_ERROR_CODES_H
#define JAROKONV_POSIX_ERROR_CODES_H

#include "base/InOutError.h"
#include "base/NativeString.h"

// The Windows error code of the same meaning as an errno value, which the messages and callers expect.
int WindowsCodeFor(int error);

// The file error for an errno value: its Windows code, and where it has none, the system's own words.
EInOutError SystemError(int error, const NativeString& path);

// Throws the file error for errno, as the call that just failed set it.
[[noreturn]] void ThrowLastError(const NativeString& path);

#endif
