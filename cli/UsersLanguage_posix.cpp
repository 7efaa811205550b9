// The user's language on POSIX: from the locale variables, in the order gettext reads them.
#include "UsersLanguage.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

Language UsersLanguage()
{
    // LANGUAGE lists languages by preference; one that amconv does not speak is passed over.
    std::istringstream preferences(Variable("LANGUAGE"));
    for (std::string entry; std::getline(preferences, entry, ':');) {
        if (entry.compare(0, 2, "hu") == 0 || entry.compare(0, 2, "en") == 0)
            return LanguageOfLocale(entry);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string locale = Variable(name);
        if (!locale.empty())
            return LanguageOfLocale(locale);
    }
    return Language::English;
}
