#ifndef JAROKONV_MESSAGES_H
#define JAROKONV_MESSAGES_H

#include "MessageIds.h"
#include "base/NativeString.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

// amconv's texts, in English or Hungarian, from the catalogue (cli/messages/hu.po, compiled in at build time).

enum class Language { English, Hungarian };

// The language every later Text() is in; English until set.
void UseLanguage(Language language);

// The language a locale name ("hu_HU.UTF-8", "hu", "C.UTF-8") stands for: Hungarian when it begins with
// "hu", English otherwise.
Language LanguageOfLocale(const std::string& locale);

// A placeholder's name (without braces) and what stands in its place.
using Placeholder = std::pair<const char*, NativeString>;

// The message in the language in use, its placeholders filled in.
NativeString Text(MessageId id, std::initializer_list<Placeholder> values = {});

// The same for a message with a count: the form for `count`, with {count} filled in too.
NativeString CountedText(MessageId id, unsigned long long count, std::initializer_list<Placeholder> values = {});

// Words that come from the conversion core in English (a record layout's description): the catalogue's
// message whose English text they are, in the language in use; the words themselves when no message has them.
NativeString TranslatedText(const char* english);

// The catalogue as compiled in, for its tests.
struct CatalogueEntry {
    const char* name;
    const char* english[2];    // [1]: the plural form, or nullptr for a message without a count
    const char* hungarian[2];  // the same
};
const CatalogueEntry* CatalogueBegin();
const CatalogueEntry* CatalogueEnd();

#endif
