#include "PrintableName.h"

#include "base/NativeCharacters.h"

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

// Escaped besides the control characters: the line and paragraph separators, which a terminal or viewer may
// take for a line break; and every bidirectional control (marks, embeddings, overrides, isolates), which would
// show a name's characters in another order than they have. On Windows a lone surrogate too: no character.
bool IsEscaped(unsigned code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           code == 0x2028 || code == 0x2029 || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069) || (code >= 0xD800 && code <= 0xDFFF);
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
            printable += IsEscaped(code) ? EscapedCode(code, code >= 0x80) : name.substr(at, length);
            at += length;
        }
    }
    return printable;
}
