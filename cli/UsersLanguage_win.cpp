// The user's language on Windows: the display language chosen in the user's settings.
#include "UsersLanguage.h"

#include <windows.h>

Language UsersLanguage()
{
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_HUNGARIAN ? Language::Hungarian : Language::English;
}
