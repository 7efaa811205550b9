// amconv's two languages: the catalogue is whole, and every kind of line comes out in the language the
// environment (on Windows the UI language of the Wine session) or --lang chooses.

#include "AmconvRun.h"
#include "FailureText.h"
#include "Messages.h"
#include "base/ErrorCodes.h"
#include "ReportFixtures.h"
#include "rules/RecordLayouts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <regex>
#include <set>
#include <utility>

#ifndef _WIN32
#include <iconv.h>
#endif

namespace {

std::set<std::string> Placeholders(const char* text)
{
    std::set<std::string> names;
    const std::string s = text;
    const std::regex placeholder(R"(\{([a-z_]+)\})");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), placeholder); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

TEST(Catalogue, EveryEnglishMessageHasAHungarianOneWithTheSamePlaceholders)
{
    std::set<std::string> names;
    for (const CatalogueEntry* entry = CatalogueBegin(); entry != CatalogueEnd(); ++entry) {
        SCOPED_TRACE(entry->name);
        EXPECT_TRUE(names.insert(entry->name).second) << "a name taken twice";
        ASSERT_NE(entry->hungarian[0], nullptr);
        EXPECT_STRNE(entry->hungarian[0], "");
        EXPECT_EQ(entry->english[1] == nullptr, entry->hungarian[1] == nullptr) << "plural forms in one language only";
        const std::set<std::string> wanted = Placeholders(entry->english[0]);
        for (const char* const* forms : {entry->english, entry->hungarian}) {
            for (int form = 0; form < 2 && forms[form] != nullptr; ++form)
                EXPECT_EQ(Placeholders(forms[form]), wanted) << forms[form];
        }
        if (entry->english[1] != nullptr) {
            EXPECT_EQ(wanted.count("count"), 1u) << "a message with plural forms shows no {count}";
        }
    }
}

// A layout's words come from the conversion core in English; the catalogue must hold them, or a Hungarian
// user would read them in English.
TEST(Catalogue, HoldsTheWordsOfEveryRecordLayout)
{
    for (const RecordLayout& layout : RecordLayouts) {
        SCOPED_TRACE(layout.name);
        const CatalogueEntry* entry = CatalogueBegin();
        while (entry != CatalogueEnd() &&
               (entry->english[1] != nullptr || entry->english[0] != std::string(layout.description)))
            ++entry;
        ASSERT_NE(entry, CatalogueEnd()) << "no message \"" << layout.description << "\"";
        UseLanguage(Language::Hungarian);
        EXPECT_EQ(ToUtf8(TranslatedText(layout.description)), entry->hungarian[0]);
        UseLanguage(Language::English);
        EXPECT_EQ(ToUtf8(TranslatedText(layout.description)), layout.description);
    }
    EXPECT_EQ(ToUtf8(TranslatedText("words of no message")), "words of no message");
}

TEST(Catalogue, TextsFillTheirPlaceholdersAndCountsChooseTheForm)
{
    UseLanguage(Language::English);
    EXPECT_EQ(ToUtf8(Text(MessageId::Converted, {{"file", NATIVE_TEXT("a/{count}.AMB")}})), "Converted: a/{count}.AMB");
    EXPECT_EQ(ToUtf8(CountedText(MessageId::Records, 1)), "1 record");
    EXPECT_EQ(ToUtf8(CountedText(MessageId::Records, 2)), "2 records");
    EXPECT_EQ(ToUtf8(CountedText(MessageId::Records, 0)), "0 records");
    UseLanguage(Language::Hungarian);
    EXPECT_EQ(ToUtf8(Text(MessageId::Converted, {{"file", NATIVE_TEXT("A.AMB")}})), "Elkészült: A.AMB");
    EXPECT_EQ(ToUtf8(CountedText(MessageId::Records, 2)), "2 rekord");
    UseLanguage(Language::English);
}

// Every failure users meet ends with a hint in their language that says what to do next: a sentence that
// gives a step after its colon, in Hungarian words of its own.
TEST(Catalogue, EveryCommonFailureHasAHintWithANextStepInBothLanguages)
{
    const int codes[] = {FileNotFoundCode,  PathNotFoundCode, AccessDeniedCode,     InvalidHandleCode,
                         WriteProtectCode,  SharingViolationCode, NotSupportedCode, FileExistsCode,
                         DiskFullCode,      InvalidNameCode,  AlreadyExistsCode,    FileTooLargeCode,
                         IoDeviceCode,      InvalidOwnerCode, CannotResolveFileNameCode, SymbolicLinkCode};
    for (const int code : codes) {
        SCOPED_TRACE(code);
        FileFailure failure;
        failure.code = code;
        UseLanguage(Language::English);
        const std::string english = ToUtf8(FailureHint(failure));
        UseLanguage(Language::Hungarian);
        const std::string hungarian = ToUtf8(FailureHint(failure));
        UseLanguage(Language::English);
        for (const std::string& hint : {english, hungarian}) {
            const std::size_t colon = hint.find(": ");
            ASSERT_NE(colon, std::string::npos) << "no next step in \"" << hint << "\"";
            EXPECT_GT(hint.size(), colon + 12) << "no next step in \"" << hint << "\"";
        }
        EXPECT_NE(english, hungarian);
    }
}

TEST(Catalogue, LocaleNamesBeginningWithHuAreHungarian)
{
    for (const char* locale : {"hu", "hu_HU", "hu_HU.UTF-8", "hu_HU.ISO-8859-2@euro"})
        EXPECT_EQ(LanguageOfLocale(locale), Language::Hungarian) << locale;
    for (const char* locale : {"", "C", "C.UTF-8", "POSIX", "en_US.UTF-8", "de_DE", "chu"})
        EXPECT_EQ(LanguageOfLocale(locale), Language::English) << locale;
}

#ifndef _WIN32
// Bytes of ISO-8859-2 as UTF-8: what a Latin-2 terminal shows of them.
std::string Latin2AsUtf8(const std::string& latin2)
{
    const iconv_t decoder = iconv_open("UTF-8", "ISO-8859-2");
    if (decoder == reinterpret_cast<iconv_t>(-1))
        return "(no ISO-8859-2 decoder)";
    std::string utf8(latin2.size() * 2, '\0');
    char* in = const_cast<char*>(latin2.data());
    std::size_t inLeft = latin2.size();
    char* out = &utf8[0];
    std::size_t outLeft = utf8.size();
    const std::size_t result = iconv(decoder, &in, &inLeft, &out, &outLeft);
    iconv_close(decoder);
    if (result == static_cast<std::size_t>(-1))
        return "(not ISO-8859-2)";
    utf8.resize(utf8.size() - outLeft);
    return utf8;
}

// UTF-8 text with the characters Latin-2 lacks written as the nearest it has: dashes, typographic quotes.
std::string AsNearestInLatin2(std::string text)
{
    const std::pair<const char*, const char*> nearest[] = {{"\xe2\x80\x93", "-"}, {"\xe2\x80\x9e", ",,"},
                                                           {"\xe2\x80\x9d", "\""}, {"\xe2\x80\x9c", "\""},
                                                           {"\xe2\x80\xa6", "..."}};
    for (const auto& [lacking, near] : nearest) {
        for (std::size_t at; (at = text.find(lacking)) != std::string::npos;)
            text.replace(at, 3, near);
    }
    return text;
}

// A Hungarian user whose terminal speaks Latin-2 reads every line in Latin-2, a character it lacks written as
// the nearest it has; scripts reading --json get UTF-8 whatever the locale. The machine need not have the
// locale: it is made for the test (LOCPATH).
TEST(AmconvCharset, LinesAreInTheLocalesCodesetAndJsonStaysUtf8)
{
    TempFolder locales;
    const std::string localePath = ToUtf8(locales.File("hu_HU.ISO-8859-2"));
    const ProgramResult made =
        RunProgram("/usr/bin/localedef", {"-i", "hu_HU", "-f", "ISO-8859-2", localePath}, locales.Path());
    ASSERT_TRUE(FileExists(locales.File("hu_HU.ISO-8859-2"))) << made.standardError;
    const std::vector<std::string> latin2 = {"LANG=hu_HU.ISO-8859-2", "LOCPATH=" + ToUtf8(locales.Path())};
    // The same language by name, in a locale the system does not have: UTF-8 bytes, as the C library's own.
    const std::vector<std::string> utf8 = {"LANG=hu_HU.UTF-8"};

    TempFolder inLatin2;
    TempFolder inUtf8;
    const std::vector<std::string> batch = {"A.AMB", "E.AMB", "taken.AMB", "notes.txt", "\xc5\x91\xe2\x80\x93x.AMB"};
    WriteMixedBatch(inLatin2);
    WriteMixedBatch(inUtf8);
    const ProgramResult shown = RunAmconv(batch, inLatin2, latin2);
    const ProgramResult reference = RunAmconv(batch, inUtf8, utf8);
    EXPECT_EQ(shown.exitStatus, 1);
    ASSERT_NE(reference.standardError.find("\xc3\xa1"), std::string::npos) << "no á to show: " << reference.standardError;
    EXPECT_EQ(Latin2AsUtf8(shown.standardOutput), AsNearestInLatin2(reference.standardOutput));
    EXPECT_EQ(Latin2AsUtf8(shown.standardError), AsNearestInLatin2(reference.standardError));
    EXPECT_NE(shown.standardError.find("amconv: \xf5-x.AMB: "), std::string::npos) << shown.standardError;

    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--json", "--info", "A.AMB", "E.AMB"}, {"--help"}, {"--bogus"}}) {
        const ProgramResult latin2Run = RunAmconv(options, inLatin2, latin2);
        const ProgramResult utf8Run = RunAmconv(options, inUtf8, utf8);
        SCOPED_TRACE(options.front());
        if (options.front() == "--json") {
            EXPECT_NE(utf8Run.standardOutput.find("\xc3"), std::string::npos) << utf8Run.standardOutput;
            EXPECT_EQ(latin2Run.standardOutput, utf8Run.standardOutput);
        } else {
            EXPECT_EQ(Latin2AsUtf8(latin2Run.standardOutput), AsNearestInLatin2(utf8Run.standardOutput));
        }
        EXPECT_EQ(Latin2AsUtf8(latin2Run.standardError), AsNearestInLatin2(utf8Run.standardError));
    }
}
#endif

// Letters that English text never holds; names in these tests are plain ASCII.
bool HasHungarianLetters(const std::string& line)
{
    for (const char* letter : {"á", "é", "í", "ó", "ö", "ő", "ú", "ü", "ű", "Á", "É", "Ö", "Ü"}) {
        if (line.find(letter) != std::string::npos)
            return true;
    }
    return std::regex_search(line, std::regex(R"(\b(kihagyva|sikertelen|nincs|egyezik|rekord)\b)"));
}

bool HasEnglishWords(const std::string& line)
{
    return std::regex_search(
        line,
        std::regex(
            R"(\b(the|converted|skipped|failed|records?|header|matches|differs|use|no|unknown|usage|incomplete|run)\b)",
            std::regex::icase));
}

// Whether a line is in `language`: Hungarian lines hold Hungarian letters or words and no English words;
// English lines are plain ASCII without Hungarian words and hold at least one English word.
::testing::AssertionResult IsIn(Language language, const std::string& line)
{
    bool ascii = true;
    for (const char c : line)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    const bool hungarian = HasHungarianLetters(line);
    const bool english = HasEnglishWords(line);
    const bool fits = language == Language::Hungarian ? hungarian && !english : ascii && english && !hungarian;
    if (fits)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not " << (language == Language::Hungarian ? "Hungarian" : "English")
                                         << ": '" << line << "'";
}

struct LanguageRun {
    const char* what;
    std::vector<std::string> environment;  // POSIX only
    std::vector<std::string> options;      // before the names
    Language expected;
};

std::vector<std::string> With(const LanguageRun& run, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), run.options.begin(), run.options.end());
    return arguments;
}

std::vector<LanguageRun> LanguageRuns()
{
#ifdef _WIN32
    // The session's UI language follows the locale its test runs in (see tests/cli/CMakeLists.txt).
    const char* session = std::getenv("JAROKONV_EXPECTED_LANGUAGE");
    const Language sessionLanguage =
        session != nullptr && std::string(session) == "hu" ? Language::Hungarian : Language::English;
    return {
        {"the user's UI language", {}, {}, sessionLanguage},
        {"--lang=hu", {}, {"--lang=hu"}, Language::Hungarian},
        {"--lang=en", {}, {"--lang=en"}, Language::English},
    };
#else
    return {
        {"LANG=C.UTF-8", {"LANG=C.UTF-8"}, {}, Language::English},
        {"LANG=hu_HU.UTF-8", {"LANG=hu_HU.UTF-8"}, {}, Language::Hungarian},
        {"LANGUAGE=hu", {"LANGUAGE=hu"}, {}, Language::Hungarian},
        {"LANGUAGE=de:hu, a list", {"LANGUAGE=de:hu"}, {}, Language::Hungarian},
        {"LANGUAGE=en before LANG=hu", {"LANGUAGE=en", "LANG=hu_HU.UTF-8"}, {}, Language::English},
        {"LC_ALL=hu_HU.UTF-8", {"LC_ALL=hu_HU.UTF-8"}, {}, Language::Hungarian},
        {"LC_ALL=C over LANG=hu", {"LC_ALL=C", "LANG=hu_HU.UTF-8"}, {}, Language::English},
        {"LC_MESSAGES=hu over LANG=en", {"LC_MESSAGES=hu_HU.UTF-8", "LANG=en_US.UTF-8"}, {}, Language::Hungarian},
        {"--lang=hu over LANG=C", {"LANG=C.UTF-8"}, {"--lang=hu"}, Language::Hungarian},
        {"--lang=en over LANG=hu", {"LANG=hu_HU.UTF-8"}, {"--lang=en"}, Language::English},
    };
#endif
}

class AmconvLanguage : public testing::TestWithParam<LanguageRun> {};

TEST_P(AmconvLanguage, EveryKindOfLineIsInTheChosenLanguage)
{
    const LanguageRun run = GetParam();
    const Language language = run.expected;
    TempFolder folder;
    WriteMixedBatch(folder);

    // Results, a warning, a failure with its hint, a skip and the count at the end.
    const ProgramResult batch =
        RunAmconv(With(run, {"A.AMB", "E.AMB", "taken.AMB", "notes.txt"}), folder, run.environment);
    EXPECT_EQ(batch.exitStatus, 1);
    const std::vector<std::string> results = OutputLines(batch.standardOutput);
    ASSERT_EQ(results.size(), 2u) << batch.standardOutput;
    EXPECT_TRUE(IsIn(language, results[0]));
    EXPECT_TRUE(IsIn(language, results[1]));
    EXPECT_NE(results[0].find("A.AMB"), std::string::npos) << results[0];
    EXPECT_NE(results[1].find("E.AMB"), std::string::npos) << results[1];
    const std::vector<std::string> errors = OutputLines(batch.standardError);
    ASSERT_EQ(errors.size(), 4u) << batch.standardError;
    // The warning names the end mark's byte (counted from 1), how many bytes follow it and where they stay.
    EXPECT_TRUE(IsIn(language, errors[0]));
    EXPECT_EQ(errors[0].rfind("amconv: E.AMB: ", 0), 0u) << errors[0];
    for (const std::string fact : {"77111", " 6 ", "E_OLD.AMB"})
        EXPECT_NE(errors[0].find(fact), std::string::npos) << fact << " not in " << errors[0];
    // The failure quotes the window's own message, then the hint in the user's language.
    EXPECT_EQ(errors[1].rfind("amconv: taken.AMB: I/O error 183. ", 0), 0u) << errors[1];
    EXPECT_TRUE(IsIn(language, errors[1].substr(errors[1].find("183. ") + 5)));
    EXPECT_TRUE(IsIn(language, errors[2]));
    EXPECT_NE(errors[2].find("notes.txt"), std::string::npos) << errors[2];
    EXPECT_NE(errors[2].find("--force"), std::string::npos) << errors[2];
    EXPECT_TRUE(std::regex_search(errors[3], std::regex(R"(^amconv: 2 \D+, 1 \D+, 1 \D+$)"))) << errors[3];
    EXPECT_TRUE(IsIn(language, errors[3]));
    EXPECT_EQ(ReadBytes(PathIn(folder, "notes.txt")), "notes\r\n");

    // Skips of a second run.
    const ProgramResult again = RunAmconv(With(run, {"A.AMB", "A_OLD.AMB"}), folder, run.environment);
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(again.standardOutput, "");
    for (const std::string& line : OutputLines(again.standardError))
        EXPECT_TRUE(IsIn(language, line));

    const ProgramResult info = RunAmconv(With(run, {"--info", "A_OLD.AMB"}), folder, run.environment);
    EXPECT_EQ(info.exitStatus, 0);
    EXPECT_EQ(info.standardOutput.rfind("A_OLD.AMB: 8 ", 0), 0u) << info.standardOutput;
    EXPECT_NE(info.standardOutput.find("300"), std::string::npos) << info.standardOutput;
    EXPECT_TRUE(IsIn(language, info.standardOutput));

    const ProgramResult verify = RunAmconv(With(run, {"--verify", "A.AMB"}), folder, run.environment);
    EXPECT_EQ(verify.exitStatus, 0);
    EXPECT_NE(verify.standardOutput.find("A_OLD.AMB"), std::string::npos) << verify.standardOutput;
    EXPECT_TRUE(IsIn(language, verify.standardOutput));

    // What a stopped run left: the state, its numbers and the command that mends it.
    const std::string converted = ReadBytes(PathIn(folder, "A.AMB"));
    WriteBytes(PathIn(folder, "A.AMB"), converted.substr(0, 4096));
    const ProgramResult incomplete = RunAmconv(With(run, {"--verify", "A.AMB"}), folder, run.environment);
    EXPECT_EQ(incomplete.exitStatus, 1);
    EXPECT_TRUE(IsIn(language, incomplete.standardOutput));
    // A command to run stands in the language's own quotation marks.
    const bool hungarian = language == Language::Hungarian;
    for (const std::string& fact :
         {std::string("A.AMB: "), std::string(" 4096"), std::to_string(converted.size()),
          std::string(hungarian ? "„amconv --restore A.AMB”" : "`amconv --restore A.AMB`")})
        EXPECT_NE(incomplete.standardOutput.find(fact), std::string::npos)
            << fact << " not in " << incomplete.standardOutput;
    WriteBytes(PathIn(folder, "A.AMB"), converted);

    const ProgramResult usage = RunAmconv(With(run, {"--bogus", "A.AMB"}), folder, run.environment);
    EXPECT_EQ(usage.exitStatus, 2);
    const std::vector<std::string> usageLines = OutputLines(usage.standardError);
    ASSERT_EQ(usageLines.size(), 2u) << usage.standardError;
    EXPECT_NE(usageLines[0].find(hungarian ? "„--bogus”" : "'--bogus'"), std::string::npos) << usageLines[0];
    EXPECT_TRUE(IsIn(language, usageLines[0]));
    EXPECT_NE(usageLines[1].find("amconv --help"), std::string::npos) << usageLines[1];

    const ProgramResult help = RunAmconv(With(run, {"--help"}), folder, run.environment);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(IsIn(language, OutputLines(help.standardOutput).at(0)));
}

INSTANTIATE_TEST_SUITE_P(Runs, AmconvLanguage, testing::ValuesIn(LanguageRuns()),
                         [](const testing::TestParamInfo<LanguageRun>& info) {
                             std::string name = info.param.what;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name + "_" + std::to_string(info.index);
                         });

}  // namespace
