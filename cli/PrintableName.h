#ifndef JAROKONV_PRINTABLE_NAME_H
#define JAROKONV_PRINTABLE_NAME_H

#include "base/NativeString.h"

// A name as it may be printed: control characters and the bidirectional controls U+202A to U+202E and
// U+2066 to U+2069 are shown escaped (\n, \t, \x1b, \u009b, \u202e), and on POSIX so are bytes that are no
// UTF-8, so that no file name can print a line of its own, move the cursor or show itself reordered.
NativeString PrintableName(const NativeString& name);

#endif
