// Characters of UTF-16 text: a character beyond the 16-bit range takes a pair of surrogates.
#include "base/NativeCharacters.h"

std::size_t CharacterAt(const NativeString& text, std::size_t at, unsigned& code)
{
    const unsigned unit = text[at];
    const bool highSurrogate = unit >= 0xD800 && unit <= 0xDBFF;
    if (highSurrogate && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
        code = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<unsigned>(text[at + 1]) - 0xDC00);
        return 2;
    }
    code = unit;  // a lone surrogate counts as one character, as the backup rule counts it
    return 1;
}
