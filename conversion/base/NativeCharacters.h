#ifndef JAROKONV_NATIVE_CHARACTERS_H
#define JAROKONV_NATIVE_CHARACTERS_H

#include "base/NativeString.h"

#include <cstddef>

// The character that starts at `at` of a native string: returns how many units it takes and puts its code
// in `code`; 0 when the units there are no text (on POSIX, bytes that are no valid UTF-8). On Windows a
// surrogate pair is one character, and a lone surrogate one of its own (its code is the unit's).
std::size_t CharacterAt(const NativeString& text, std::size_t at, unsigned& code);

#endif
