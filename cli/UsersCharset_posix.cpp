// The locale's codeset through the C library's iconv, with its transliteration for what the codeset lacks.
#include "UsersCharset.h"

#include "base/Utf8Characters.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace {

// The user's LC_CTYPE, loaded on its own so that nothing else in the process turns locale-dependent (the
// record rules must not), and the converter into its codeset; none where text stays UTF-8.
struct Conversion {
    locale_t locale = static_cast<locale_t>(nullptr);
    iconv_t converter = reinterpret_cast<iconv_t>(-1);
};

Conversion MadeConversion()
{
    Conversion made;
    made.locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (made.locale == static_cast<locale_t>(nullptr))
        return made;
    const std::string codeset = nl_langinfo_l(CODESET, made.locale);
    // The C locale's ASCII would turn every accented name into question marks: its bytes serve better.
    if (codeset != "UTF-8" && codeset != "ANSI_X3.4-1968")
        made.converter = iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
    if (made.converter == reinterpret_cast<iconv_t>(-1)) {
        freelocale(made.locale);
        made.locale = static_cast<locale_t>(nullptr);
    }
    return made;
}

// One character of UTF-8 (or one byte that is none) from `at`.
std::size_t Utf8CharacterLength(const char* at, std::size_t left)
{
    std::size_t length = 1;
    while (length < left && !StartsUtf8Character(at[length]))
        ++length;
    return length;
}

}  // namespace

std::string InUsersCharset(const std::string& text)
{
    static const Conversion conversion = MadeConversion();
    if (conversion.converter == reinterpret_cast<iconv_t>(-1))
        return text;
    // Transliteration follows the calling thread's locale: the user's, for as long as this takes.
    const locale_t previous = uselocale(conversion.locale);
    std::string converted;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char buffer[1024];
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(conversion.converter, &in, &inLeft, &out, &outLeft);
        converted.append(buffer, static_cast<std::size_t>(out - buffer));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Nothing near enough in the codeset (or no UTF-8 at all): one "?" for the character, then on.
            converted += '?';
            const std::size_t skipped = Utf8CharacterLength(in, inLeft);
            in += skipped;
            inLeft -= skipped;
        }
    }
    iconv(conversion.converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state for the next text
    uselocale(previous);
    return converted;
}
