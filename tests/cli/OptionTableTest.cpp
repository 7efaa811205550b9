// amconv's option table: it decides which options go together, and the manual page lists the same options.

#include "CommandLine.h"
#include "HelpText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

// Converts each UTF-8 word with FromUtf8, keeping their order, so the cases below can be written
// as plain literals whatever form NativeString takes.
std::vector<NativeString> Arguments(std::initializer_list<const char*> words)
{
    std::vector<NativeString> arguments;
    for (const char* word : words)
        arguments.push_back(FromUtf8(word));
    return arguments;
}

TEST(OptionTable, AnyTwoModesAreRefusedAndEachFlagOnlyGoesWithItsModes)
{
    // Sets English first, so the outcome does not depend on a language that another test in the
    // same process left behind.
    UseLanguage(Language::English);
    std::vector<const OptionSpec*> modes;
    for (const OptionSpec& option : Options()) {
        if (option.role == OptionSpec::Role::Mode)
            modes.push_back(&option);
    }
    // With fewer than two modes the pair loop below would check nothing and still pass; this stops
    // the test instead.
    ASSERT_GE(modes.size(), 2u) << "the table names no two modes to combine";
    // Every ordered pair of distinct modes is tried, so each combination is refused in both
    // orders. Two file names are given so that a mode which takes two, such as -n, is refused for
    // the combination and not for lacking a name.
    for (const OptionSpec* first : modes) {
        for (const OptionSpec* second : modes) {
            if (first != second) {
                EXPECT_THROW(ParseCommandLine(Arguments({first->name, second->name, "a", "b"})), UsageError)
                    << first->name << " " << second->name;
            }
        }
    }
    struct Case {
        std::initializer_list<const char*> arguments;
        bool accepted;
    };
    // Accepted cases pair a flag with a mode it belongs to, refused ones with a mode it does not.
    // --json and --quiet are refused in either order, and --lang is refused with a value outside
    // the table (fr) or with none.
    const Case cases[] = {
        {{"--force", "--allow-chown", "--quiet", "a"}, true},
        {{"--json", "--lang=hu", "a"}, true},
        {{"--info", "--json", "a"}, true},
        {{"-n", "--quiet", "a", "b"}, true},
        {{"--restore", "--quiet", "--lang=en", "a"}, true},
        {{"--verify", "--json", "a"}, true},
        {{"--info", "--quiet", "a"}, false},
        {{"--json", "--quiet", "a"}, false},
        {{"--quiet", "--json", "a"}, false},
        {{"--verify", "--force", "a"}, true},
        {{"--restore", "--force", "a"}, true},
        {{"--info", "--force", "a"}, false},
        {{"-n", "--force", "a", "b"}, false},
        {{"--allow-chown", "--restore", "a"}, false},
        {{"-n", "--allow-chown", "a", "b"}, false},
        {{"--lang=fr", "a"}, false},
        {{"--lang=", "a"}, false},
    };
    // shown rebuilds the command line, a space before each word, so a failing expectation names
    // its case.
    for (const Case& c : cases) {
        std::string shown;
        for (const char* word : c.arguments)
            shown += std::string(" ") + word;
        if (c.accepted)
            EXPECT_NO_THROW(ParseCommandLine(Arguments(c.arguments))) << shown;
        else
            EXPECT_THROW(ParseCommandLine(Arguments(c.arguments)), UsageError) << shown;
    }
}

TEST(OptionTable, HelpShowsEveryOptionInBothLanguages)
{
    // In each language, every option's name must appear with a space on each side, so a name found
    // only as the start of a longer word does not count.
    for (const Language language : {Language::English, Language::Hungarian}) {
        UseLanguage(language);
        const std::string help = ToUtf8(HelpText());
        for (const OptionSpec& option : Options())
            EXPECT_NE(help.find(std::string(" ") + option.name + " "), std::string::npos) << option.name;
    }
    // Puts English back, so later tests in the same process do not run in Hungarian.
    UseLanguage(Language::English);
}

#ifdef MAN_PAGE_PATH
// An option's name as typed: "--lang=hu|en" is typed as "--lang=...".
std::string TypedName(const OptionSpec& option)
{
    const std::string name = option.name;
    // Keeps the name up to and including its first '=': "--lang=hu|en" has '=' at index 6, so
    // substr(0, 7) gives "--lang="; a name without '=' is kept whole.
    return name.substr(0, name.find('=') == std::string::npos ? name.size() : name.find('=') + 1);
}

// The options that the manual page's OPTIONS section gives an entry of its own (.TP, then the option).
std::set<std::string> ManPageOptions()
{
    std::ifstream page(MAN_PAGE_PATH);
    std::set<std::string> options;
    // inOptions is set again at each .SH line and is true only inside the OPTIONS section;
    // entryStarts marks the single line right after a .TP.
    bool inOptions = false;
    bool entryStarts = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".SH ", 0) == 0)
            inOptions = line == ".SH OPTIONS";
        if (!inOptions)
            continue;
        if (entryStarts) {
            // The page writes each hyphen as \-; turning them back into '-' lets the pattern match
            // names as they are typed.
            const std::string plain = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            // A name counts only at the start of the line or after a space, a double quote or a P,
            // so a hyphen inside a word is not taken. It runs over letters and hyphens and keeps
            // one trailing '=': ".B --lang=hu|en" yields "--lang=", the same form TypedName gives.
            const std::regex option(R"((^|[ "P])(--?[A-Za-z-]*=?))");
            for (auto it = std::sregex_iterator(plain.begin(), plain.end(), option); it != std::sregex_iterator(); ++it)
                options.insert((*it)[2]);
        }
        // Set only after the line has been handled, so just the one line after .TP is scanned and
        // the .TP line itself yields nothing.
        entryStarts = line == ".TP";
    }
    return options;
}

TEST(OptionTable, ManualPageListsTheSameOptions)
{
    std::set<std::string> table;
    for (const OptionSpec& option : Options()) {
        table.insert(TypedName(option));
        if (option.shortName != nullptr)
            table.insert(option.shortName);
    }
    // Both sides hold long names in typed form plus the short names, so the page must list exactly
    // the table's options, none extra and none missing.
    EXPECT_EQ(ManPageOptions(), table);
}
#endif

}  // namespace
