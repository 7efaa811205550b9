// The Hungarian guide that ships with the program explains every message the window can show, and quotes no
// message the programs cannot show. The texts are taken from the program itself, so a changed message cannot
// leave the guide behind.
#include "base/ErrorCodes.h"
#include "base/InOutError.h"
#include "HelpText.h"
#include "Messages.h"
#include "run/FailureMessages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// How the guide writes the path that ends the message for code 3.
const std::string PathPlaceholder = "<a fájl útvonala>";
// How the guide writes the number of an "I/O error" that stands for any code, and a code without a text of
// its own that is put in its place.
const std::string CodePlaceholder = "<szám>";
const std::string AnyCode = std::to_string(IoDeviceCode);

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string GuideText() { return FileText(GUIDE_PATH); }

// The message box's text for a failure, as FailureMessage and WithClosingPeriod make it for the window.
std::string BoxText(const std::exception_ptr& failure) { return ToUtf8(WithClosingPeriod(FailureMessage(failure))); }

std::string BoxTextForCode(int code)
{
    return BoxText(std::make_exception_ptr(EInOutError(code, FromUtf8(PathPlaceholder))));
}

// Whether the window can show `text`: a file error's message for some code (the path of code 3 written as the
// placeholder), the message for memory running out, or the one for an unknown failure.
bool ProgramsCanShow(const std::string& text)
{
    if (text == BoxText(std::make_exception_ptr(std::bad_alloc())) || text == BoxText(std::make_exception_ptr(0)))
        return true;
    // Every code above the named ones reads "I/O error <code>."; a range well beyond them covers the named ones.
    for (int code = 0; code <= 20000; ++code) {
        if (text == BoxTextForCode(code))
            return true;
    }
    return false;
}

// The entries of the guide's list of messages: the lines that begin at the left margin, from the paragraph
// that introduces the list to the next section's heading (a line underlined with dashes).
std::vector<std::string> MessageListEntries(const std::string& guide)
{
    std::vector<std::string> entries;
    const std::size_t introduction = guide.find("\nAz alábbi lista");
    if (introduction == std::string::npos)
        return entries;
    std::istringstream lines(guide.substr(guide.find("\n\n", introduction)));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.find_first_not_of('-') == std::string::npos) {
            entries.pop_back();  // the next section's heading
            break;
        }
        if (!line.empty() && line[0] != ' ')
            entries.push_back(line);
    }
    return entries;
}

// The texts the guide puts in Hungarian quotation marks („...”) within `text`.
std::vector<std::string> QuotedTexts(const std::string& text)
{
    std::vector<std::string> quotes;
    const std::string opening = "„";
    const std::string closing = "”";
    for (std::size_t start = text.find(opening); start != std::string::npos; start = text.find(opening, start)) {
        start += opening.size();
        const std::size_t end = text.find(closing, start);
        if (end == std::string::npos)
            break;
        quotes.push_back(text.substr(start, end - start));
        start = end;
    }
    return quotes;
}

std::string WithCodeFor(std::string text, const std::string& code)
{
    const std::size_t at = text.find(CodePlaceholder);
    return at == std::string::npos ? text : text.replace(at, CodePlaceholder.size(), code);
}

class GuideExplainsMessage : public testing::TestWithParam<int> {};

// Every code of the message table, the codes the file layer raises itself, and the system codes a user
// meets most (backup exists, in use, write-protected, disk full, file exists, another user's file, a
// name Windows would change).
INSTANTIATE_TEST_SUITE_P(MessageBoxTexts, GuideExplainsMessage,
                         testing::Values(FileNotFoundCode, PathNotFoundCode, TooManyOpenFilesCode, AccessDeniedCode,
                                         ReadBeyondEndCode, RunTimeDiskFullCode, InvalidNumericInputCode,
                                         AlreadyExistsCode, SharingViolationCode, WriteProtectCode, DiskFullCode,
                                         FileExistsCode, FileWrongStateCode, FileNotOpenCode, UnknownHandleTypeCode,
                                         InvalidOwnerCode, InvalidNameCode));

TEST_P(GuideExplainsMessage, AsAnEntryOfItsOwn)
{
    const std::string guide = GuideText();
    ASSERT_FALSE(guide.empty()) << "cannot read " << GUIDE_PATH;
    // For code 3 the box ends with the file's path; the guide names it by the placeholder.
    const std::string boxText = BoxTextForCode(GetParam());
    EXPECT_NE(guide.find("\n" + boxText + "\n"), std::string::npos)
        << "the guide has no entry line \"" << boxText << "\"";
}

TEST(GuideMessages, ExplainsMemoryRunningOutAndUnknownFailures)
{
    const std::string guide = GuideText();
    for (const auto& failure : {std::make_exception_ptr(std::bad_alloc()), std::make_exception_ptr(0)})
        EXPECT_NE(guide.find("\n" + BoxText(failure) + "\n"), std::string::npos) << BoxText(failure);
}

// An entry is a message the window shows, or a heading in Hungarian for a group of them, whose quoted
// messages (with "<szám>" for any number) the window shows.
TEST(GuideMessages, ListOnlyTextsTheProgramsShow)
{
    const std::vector<std::string> entries = MessageListEntries(GuideText());
    ASSERT_GE(entries.size(), 15u) << "cannot find the guide's list of messages";
    for (const std::string& entry : entries) {
        const std::vector<std::string> quotes = QuotedTexts(entry);
        if (quotes.empty()) {
            EXPECT_TRUE(ProgramsCanShow(entry)) << "the guide lists \"" << entry << "\", which no program shows";
        }
        for (const std::string& quote : quotes)
            EXPECT_TRUE(ProgramsCanShow(WithCodeFor(quote, AnyCode))) << "the guide's heading quotes " << quote;
    }
}

// Anywhere in the guide, a quoted "I/O error" is written as the programs write it.
TEST(GuideMessages, QuoteInOutErrorsAsShown)
{
    // „I/O error” alone names the messages in prose; a message has its number after a blank.
    for (const std::string& quote : QuotedTexts(GuideText())) {
        if (quote.rfind("I/O error ", 0) == 0) {
            EXPECT_TRUE(ProgramsCanShow(WithCodeFor(quote, AnyCode))) << "the guide quotes \"" << quote << "\"";
        }
    }
}

// The parts of a catalogue text between its placeholders ({file}), those long enough to look for.
std::vector<std::string> FixedParts(const std::string& text)
{
    static const std::regex placeholder(R"(\{[a-z_]+\})");
    std::vector<std::string> parts;
    for (auto part = std::sregex_token_iterator(text.begin(), text.end(), placeholder, -1);
         part != std::sregex_token_iterator(); ++part) {
        if (part->length() > 3)
            parts.push_back(*part);
    }
    return parts;
}

// amconv's lines, in both languages: every fixed part of every message of its catalogue (the text between
// its placeholders) stands in the guide, which shows each with examples in place of the placeholders. The
// help's texts are the help itself, not messages; a hint restates what the guide's entry for its code says.
TEST(GuideMessages, ShowEveryLineOfAmconvInBothLanguages)
{
    const std::string guide = GuideText();
    for (const CatalogueEntry* entry = CatalogueBegin(); entry != CatalogueEnd(); ++entry) {
        const std::string name = entry->name;
        if (name.rfind("Help", 0) == 0 || name.rfind("Option", 0) == 0 || name.rfind("Hint", 0) == 0)
            continue;
        for (const char* const* forms : {entry->english, entry->hungarian}) {
            // Either form of a message with a count will do.
            bool shown = false;
            std::string missing;
            for (int form = 0; form < 2 && forms[form] != nullptr && !shown; ++form) {
                shown = true;
                for (const std::string& part : FixedParts(forms[form])) {
                    if (guide.find(part) == std::string::npos) {
                        shown = false;
                        missing = part;
                    }
                }
            }
            EXPECT_TRUE(shown) << name << ": the guide does not show \"" << missing << "\"";
        }
    }
}

// The glossary beside the catalogue: one Hungarian term for each thing, and the variants a reader stumbled
// on, which neither the catalogue nor the guide may use (some only the catalogue).
struct Variant {
    std::string word;
    bool stem;            // written with a closing *: any ending may follow
    bool catalogueOnly;
};

std::vector<Variant> GlossaryVariants()
{
    std::vector<Variant> variants;
    std::istringstream lines(FileText(GLOSSARY_PATH));
    for (std::string line; std::getline(lines, line);) {
        for (const auto& [prefix, catalogueOnly] :
             {std::pair<std::string, bool>{"  not: ", false}, {"  not in the catalogue: ", true}}) {
            if (line.rfind(prefix, 0) != 0)
                continue;
            std::string word = line.substr(prefix.size());
            const bool stem = word.size() > 1 && word.back() == '*';
            if (stem)
                word.pop_back();
            variants.push_back({word, stem, catalogueOnly});
        }
    }
    return variants;
}

// Whether the UTF-8 character that ends just before `at` (or begins at `at`) is a letter or a digit:
// ASCII ones, and the accented Latin letters (U+00C0 to U+024F) that Hungarian words hold.
bool IsWordCharacter(const std::string& text, std::size_t at)
{
    const unsigned char first = static_cast<unsigned char>(text[at]);
    if (first < 0x80)
        return std::isalnum(first) != 0;
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    unsigned codePoint = first & (first >= 0xF0 ? 0x07 : first >= 0xE0 ? 0x0F : 0x1F);
    for (std::size_t i = at + 1; i < end; ++i)
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return (codePoint >= 0xC0 && codePoint <= 0x24F && codePoint != 0xD7 && codePoint != 0xF7);
}

std::size_t CharacterStartBefore(const std::string& text, std::size_t at)
{
    std::size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

// Where `text` uses `variant` as a word (or, for a stem, as the start of one); npos when it does not.
std::size_t FindVariant(const std::string& text, const Variant& variant)
{
    const bool isWord = IsWordCharacter(variant.word, 0);
    for (std::size_t at = text.find(variant.word); at != std::string::npos; at = text.find(variant.word, at + 1)) {
        if (!isWord)
            return at;
        const std::size_t end = at + variant.word.size();
        const bool startsWord = at == 0 || !IsWordCharacter(text, CharacterStartBefore(text, at));
        const bool endsWord = variant.stem || end == text.size() || !IsWordCharacter(text, end);
        if (startsWord && endsWord)
            return at;
    }
    return std::string::npos;
}

// The texts the window shows, as its sources write them (L"..."): the system's own words, which the guide
// quotes as they are.
std::vector<std::string> WindowTexts()
{
    std::vector<std::string> texts;
    const std::regex wideLiteral(R"__(L"([^"\\]*)")__");
    for (const auto& source : std::filesystem::directory_iterator(UI_SOURCE_DIR)) {
        const std::string code = FileText(source.path().string());
        for (auto literal = std::sregex_iterator(code.begin(), code.end(), wideLiteral);
             literal != std::sregex_iterator(); ++literal) {
            if ((*literal)[1].length() > 3)
                texts.push_back((*literal)[1]);
        }
    }
    return texts;
}

std::string Without(std::string text, const std::string& part)
{
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.replace(at, part.size(), " ");
    return text;
}

// Where a check fails, the words around the variant, so the line is easy to find.
std::string Around(const std::string& text, std::size_t at)
{
    const std::size_t start = text.rfind('\n', at);
    const std::size_t end = text.find('\n', at);
    return text.substr(start == std::string::npos ? 0 : start + 1, end == std::string::npos ? end : end - start - 1);
}

TEST(Glossary, NamesVariantsToCheck)
{
    const std::vector<Variant> variants = GlossaryVariants();
    EXPECT_GE(variants.size(), 10u) << "cannot read the glossary's variants from " << GLOSSARY_PATH;
}

// The checker itself: whole words, stems and punctuation, read as the glossary explains them.
TEST(Glossary, FindsAVariantOnlyAsAWord)
{
    struct Case {
        const char* text;
        Variant variant;
        bool found;
    };
    const Case cases[] = {
        {"nincs joga a fájlhoz", {"joga", false, false}, true},
        {"nincs jogosultsága", {"jog", false, false}, false},
        {"„jog” nélkül", {"jog", false, false}, true},
        {"a jelentésállományokat", {"jelentésállomány", true, false}, true},
        {"jelentésállományokat", {"jelentésállomány", false, false}, false},
        {"a fájlállomány", {"állomány", true, false}, false},
        {"Windowsos zip", {"Windowsos", true, false}, true},
        {"windowsos zip", {"Windowsos", true, false}, false},
        {"FILE-t", {"FILE", false, true}, true},
        {"SIGINT", {"IN", false, true}, false},
        {"Részletek: 'amconv'", {"'", false, true}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindVariant(c.text, c.variant) != std::string::npos, c.found) << c.text << " / " << c.variant.word;
}

// Every Hungarian text of the catalogue (messages, hints, --help) uses the glossary's terms only.
TEST(Glossary, CatalogueUsesItsTermsOnly)
{
    const std::vector<Variant> variants = GlossaryVariants();
    for (const CatalogueEntry* entry = CatalogueBegin(); entry != CatalogueEnd(); ++entry) {
        for (int form = 0; form < 2 && entry->hungarian[form] != nullptr; ++form) {
            const std::string text = entry->hungarian[form];
            for (const Variant& variant : variants) {
                const std::size_t at = FindVariant(text, variant);
                EXPECT_EQ(at, std::string::npos)
                    << entry->name << " says \"" << variant.word << "\": " << Around(text, at);
            }
        }
    }
}

// The Hungarian --help as amconv prints it, its usage lines included, uses the glossary's terms only.
TEST(Glossary, HungarianHelpUsesItsTermsOnly)
{
    UseLanguage(Language::Hungarian);
    const std::string help = ToUtf8(HelpText());
    UseLanguage(Language::English);
    for (const Variant& variant : GlossaryVariants()) {
        const std::size_t at = FindVariant(help, variant);
        EXPECT_EQ(at, std::string::npos) << "the help says \"" << variant.word << "\": " << Around(help, at);
    }
}

// The guide's own words use the glossary's terms only; the window's texts it quotes, and the English lines
// of amconv it shows, keep theirs.
TEST(Glossary, GuideUsesItsTermsOnly)
{
    std::string guide = GuideText();
    ASSERT_FALSE(guide.empty()) << "cannot read " << GUIDE_PATH;
    for (const std::string& text : WindowTexts())
        guide = Without(guide, text);
    for (const CatalogueEntry* entry = CatalogueBegin(); entry != CatalogueEnd(); ++entry) {
        for (int form = 0; form < 2 && entry->english[form] != nullptr; ++form) {
            for (const std::string& part : FixedParts(entry->english[form]))
                guide = Without(guide, part);
        }
    }
    for (const Variant& variant : GlossaryVariants()) {
        if (variant.catalogueOnly)
            continue;
        const std::size_t at = FindVariant(guide, variant);
        EXPECT_EQ(at, std::string::npos) << "the guide says \"" << variant.word << "\": " << Around(guide, at);
    }
}

}  // namespace
