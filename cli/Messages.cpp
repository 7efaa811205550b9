#include "Messages.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

const CatalogueEntry Catalogue[] = {
#include "CatalogueTexts.inc"
};

Language languageInUse = Language::English;

const char* Form(MessageId id, bool plural)
{
    const CatalogueEntry& entry = Catalogue[static_cast<std::size_t>(id)];
    const char* const* forms = languageInUse == Language::Hungarian ? entry.hungarian : entry.english;
    return plural && forms[1] != nullptr ? forms[1] : forms[0];
}

NativeString Filled(const char* form, const std::vector<Placeholder>& values)
{
    const std::string text = form;
    NativeString filled;
    std::size_t done = 0;
    for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', done)) {
        const std::size_t close = text.find('}', open);
        if (close == std::string::npos)
            break;
        const std::string name = text.substr(open + 1, close - open - 1);
        for (const Placeholder& value : values) {
            if (name == value.first) {
                filled += FromUtf8(text.substr(done, open - done)) + value.second;
                done = close + 1;
                break;
            }
        }
        if (done != close + 1) {  // not a placeholder of ours: the brace is text
            filled += FromUtf8(text.substr(done, open + 1 - done));
            done = open + 1;
        }
    }
    return filled + FromUtf8(text.substr(done));
}

}  // namespace

void UseLanguage(Language language) { languageInUse = language; }

Language LanguageOfLocale(const std::string& locale)
{
    return locale.compare(0, 2, "hu") == 0 ? Language::Hungarian : Language::English;
}

NativeString Text(MessageId id, std::initializer_list<Placeholder> values) { return Filled(Form(id, false), values); }

NativeString CountedText(MessageId id, unsigned long long count, std::initializer_list<Placeholder> values)
{
    std::vector<Placeholder> all(values);
    all.emplace_back("count", NumberText(count));
    return Filled(Form(id, count != 1), all);
}

NativeString TranslatedText(const char* english)
{
    for (const CatalogueEntry& entry : Catalogue) {
        if (entry.english[1] == nullptr && std::strcmp(entry.english[0], english) == 0)
            return Text(static_cast<MessageId>(&entry - Catalogue));
    }
    return FromUtf8(english);
}

const CatalogueEntry* CatalogueBegin() { return std::begin(Catalogue); }

const CatalogueEntry* CatalogueEnd() { return std::end(Catalogue); }
