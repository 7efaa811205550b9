#ifndef JAROKONV_USERS_LANGUAGE_H
#define JAROKONV_USERS_LANGUAGE_H

#include "Messages.h"

// The language the user reads, as programs of this system choose it. POSIX: the first entry of LANGUAGE
// that is Hungarian or English, else the first of LC_ALL, LC_MESSAGES and LANG that is set; Hungarian when
// it begins with "hu". Windows: the user's display language.
Language UsersLanguage();

#endif
