// Characters of UTF-8 text, valid only in its shortest form.
#include "base/NativeCharacters.h"

#include "base/Utf8Characters.h"

std::size_t CharacterAt(const NativeString& text, std::size_t at, unsigned& code)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (StartsUtf8Character(text[at + i]))
            return 0;
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode are no UTF-8 either.
    const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}
