#ifndef JAROKONV_NATIVE_STRING_H
#define JAROKONV_NATIVE_STRING_H

#include <string>

// Paths and user-visible texts in the form the operating system takes them: UTF-16 on Windows (what the
// wide file and window functions expect), UTF-8 bytes on POSIX.
#ifdef _WIN32
using NativeString = std::wstring;
using NativeChar = wchar_t;
#define NATIVE_TEXT(s) L##s
#else
using NativeString = std::string;
using NativeChar = char;
#define NATIVE_TEXT(s) s
#endif

// UTF-8 form of a native string, for standard streams and exception texts.
std::string ToUtf8(const NativeString& text);

// Native form of a UTF-8 string (the identity on POSIX).
NativeString FromUtf8(const std::string& text);

// An integer in decimal digits, as a text shows a byte position, a size or a code.
template <typename Integer>
NativeString NumberText(Integer number)
{
    return FromUtf8(std::to_string(number));
}

#endif
