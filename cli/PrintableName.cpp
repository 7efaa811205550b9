#include "PrintableName.h"

#include "NativeCharacters.h"

#include <cstdio>

namespace {

NativeString EscapedCode(unsigned code, bool asUnicode)
{
    switch (code) {
    case '\n':
        return NATIVE_TEXT("\\n");
    case '\r':
        return NATIVE_TEXT("\\r");
    case '\t':
        return NATIVE_TEXT("\\t");
    default:
        break;
    }
    char text[8];
    std::snprintf(text, sizeof text, asUnicode ? "\\u%04x" : "\\x%02x", code);
    return FromUtf8(text);
}

// Bidirectional embeddings, overrides and isolates are escaped too: they would show a name's characters in
// another order than they have.
bool IsControl(unsigned code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

NativeString PrintableName(const NativeString& name)
{
    NativeString printable;
    for (std::size_t at = 0; at < name.size();) {
        unsigned code = 0;
        const std::size_t length = CharacterAt(name, at, code);
        if (length == 0) {
            printable += EscapedCode(static_cast<unsigned char>(name[at]), false);
            ++at;
        } else {
            printable += IsControl(code) ? EscapedCode(code, code >= 0x80) : name.substr(at, length);
            at += length;
        }
    }
    return printable;
}
