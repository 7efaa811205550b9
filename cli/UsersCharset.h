#ifndef JAROKONV_USERS_CHARSET_H
#define JAROKONV_USERS_CHARSET_H

#include "base/NativeString.h"

#include <string>

// Text for people in the bytes the user's terminal, viewer or `type` expects. On POSIX that is the codeset
// of the locale (LC_ALL, LC_CTYPE, LANG, as the C library reads them): UTF-8, ISO-8859-2 and the like; the C
// locale, which names no charset, and a locale the system does not have keep UTF-8. On Windows it is the
// console's output code page, as cmd's own commands write into a file or pipe (UTF-8 where that is 65001,
// and without a console). A character the charset lacks is written as the nearest it has ("–" as "-"), else
// as "?".
std::string InUsersCharset(const NativeString& text);

#endif
