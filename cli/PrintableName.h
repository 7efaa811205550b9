#ifndef JAROKONV_PRINTABLE_NAME_H
#define JAROKONV_PRINTABLE_NAME_H

#include "base/NativeString.h"

// A name as it may be printed: control characters, the line and paragraph separators U+2028 and U+2029 and
// the bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) are shown escaped
// (\n, \t, \x1b, \u009b, \u2028, \u202e), and so are bytes that are no UTF-8 on POSIX and lone surrogates
// on Windows, so that no file name can print a line of its own, move the cursor or show itself reordered.
NativeString PrintableName(const NativeString& name);

#endif
