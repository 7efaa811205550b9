// The Hungarian guide that ships with the program explains every message the window can show, and quotes no
// message the programs cannot show. The texts are taken from the program itself, so a changed message cannot
// leave the guide behind.
#include "base/ErrorCodes.h"
#include "base/InOutError.h"
#include "Messages.h"
#include "run/UserMessages.h"

#include <gtest/gtest.h>

#include <exception>
#include <fstream>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How the guide writes the path that ends the message for code 3.
const std::string PathPlaceholder = "<a fájl útvonala>";
// How the guide writes the number of an "I/O error" that stands for any code, and a code without a text of
// its own that is put in its place.
const std::string CodePlaceholder = "<szám>";
const std::string AnyCode = std::to_string(IoDeviceCode);

std::string GuideText()
{
    std::ifstream file(GUIDE_PATH, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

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

// amconv's lines, in both languages: every fixed part of every message of its catalogue (the text between
// its placeholders) stands in the guide, which shows each with examples in place of the placeholders. The
// help's texts are the help itself, not messages; a hint restates what the guide's entry for its code says.
TEST(GuideMessages, ShowEveryLineOfAmconvInBothLanguages)
{
    const std::string guide = GuideText();
    const std::regex placeholder(R"(\{[a-z_]+\})");
    for (const CatalogueEntry* entry = CatalogueBegin(); entry != CatalogueEnd(); ++entry) {
        const std::string name = entry->name;
        if (name.rfind("Help", 0) == 0 || name.rfind("Option", 0) == 0 || name.rfind("Hint", 0) == 0)
            continue;
        for (const char* const* forms : {entry->english, entry->hungarian}) {
            // Either form of a message with a count will do.
            bool shown = false;
            std::string missing;
            for (int form = 0; form < 2 && forms[form] != nullptr && !shown; ++form) {
                const std::string text = forms[form];
                shown = true;
                for (auto part = std::sregex_token_iterator(text.begin(), text.end(), placeholder, -1);
                     part != std::sregex_token_iterator(); ++part) {
                    if (part->length() > 3 && guide.find(*part) == std::string::npos) {
                        shown = false;
                        missing = *part;
                    }
                }
            }
            EXPECT_TRUE(shown) << name << ": the guide does not show \"" << missing << "\"";
        }
    }
}

}  // namespace
