// The states a folder of reports can be in, each met by every mode in both languages: the words name the
// state, and a user who does what the line says ends with the right file converted.

#include "AmconvRun.h"
#include "ReferenceConversion.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The four modes amconv is run in; ModeCount sizes the per-mode arrays below, and InPlace has no
// option of its own, so its ModeOption entry is null and Arguments adds none.
enum Mode { InPlace, Info, Verify, Restore, ModeCount };
const char* const ModeOption[ModeCount] = {nullptr, "--info", "--verify", "--restore"};

// Words that must stand in what a mode prints for a state, in English and in Hungarian.
struct Words {
    // An empty English entry makes EveryModeNamesTheStateInBothLanguages skip that mode for the
    // state, in both languages.
    std::string english;
    std::string hungarian;
};

struct FolderState {
    const char* what;
    // Builds the state's files in a fresh folder; it is called once per run, so each mode and
    // language starts from the same untouched folder.
    std::function<void(const TempFolder& folder, const std::string& january, const std::string& february)> make;
    std::string name;            // what the user gives amconv
    Words words[ModeCount];      // in the order of Mode
    // Can differ from name: giving L_OLD.AMB must end with L.AMB converted, and the link M.AMB
    // must end with elsewhere/M.AMB converted.
    std::string report;          // the file that must end converted
    // Read only where H.AMB is not the report; that case compares against HeaderOnly instead.
    bool ofFebruary;             // whether that is February's export (else January's)
};

// January's export is the sample; February's differs from it in one character of the first record.
std::string FebruaryOf(std::string january)
{
    // Swaps the character at the start of the line StartOfLine picks between '9' and '8' (anything
    // else becomes '9'), so February always differs from January in that one byte.
    char& changed = january[StartOfLine(january, 9)];
    changed = changed == '9' ? '8' : '9';
    return january;
}

// Eight CRLF header lines and no records, so --info cannot tell whether the file is converted.
const std::string HeaderOnly = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n";

std::vector<FolderState> States()
{
    // The expected bytes of an in-place conversion, used to build the converted pair and the
    // cut-off report.
    const auto converted = [](const std::string& bytes) { return ReferenceConversion(bytes, RecordLayout::EndPadded); };
    // Shared word sets, because the in-place, --info and --verify runs must all name these states
    // with the same words.
    const Words incomplete{"incomplete conversion", "félbemaradt átalakítás"};
    const Words reportMissing{"missing, but its backup L_OLD.AMB is there",
                              "hiányzik, de a biztonsági másolata (L_OLD.AMB) megvan"};
    const Words reportOfBackupMissing{"its report L.AMB is missing", "hiányzik a hozzá tartozó jelentésfájl (L.AMB)"};
    std::vector<FolderState> states = {
        {"a new export beside last month's backup",
         [](const TempFolder& folder, const std::string& january, const std::string& february) {
             // The backup is January's and the report February's, so the report is not the
             // backup's conversion.
             WriteBytes(PathIn(folder, "G_OLD.AMB"), january);
             WriteBytes(PathIn(folder, "G.AMB"), february);
         },
         "G.AMB",
         {{"G.AMB: an earlier backup G_OLD.AMB stands beside a report that is not its conversion (a new export?)",
           "G.AMB: egy korábbi biztonsági másolat (G_OLD.AMB) áll egy olyan jelentés mellett, amely nem annak "
           "átalakítása (új export?)"},
          {"not converted; an earlier backup G_OLD.AMB stands beside",
           "nincs átalakítva; egy korábbi biztonsági másolat (G_OLD.AMB) áll"},
          {"G.AMB: not converted: an earlier backup G_OLD.AMB", "G.AMB: nincs átalakítva: egy korábbi"},
          {"G.AMB: not restored: an earlier backup G_OLD.AMB", "G.AMB: nincs visszaállítva: egy korábbi"}},
         "G.AMB",
         true},
        {"a converted pair",
         [converted](const TempFolder& folder, const std::string& january, const std::string&) {
             // The report is the exact conversion of its backup: a finished earlier run.
             WriteBytes(PathIn(folder, "C_OLD.AMB"), january);
             WriteBytes(PathIn(folder, "C.AMB"), converted(january));
         },
         "C.AMB",
         {{"skipped: converted already", "kihagyva: már át van alakítva"},
          {"looks converted; the conversion of its backup C_OLD.AMB",
           "átalakítottnak látszik; a biztonsági másolata (C_OLD.AMB) átalakítása"},
          {"C.AMB: matches its backup C_OLD.AMB", "C.AMB: egyezik"},
          {"Restored: C.AMB", "Visszaállítva: C.AMB"}},
         "C.AMB",
         false},
        {"a run stopped while writing",
         [converted](const TempFolder& folder, const std::string& january, const std::string&) {
             WriteBytes(PathIn(folder, "I_OLD.AMB"), january);
             // Only the first 5000 bytes of the backup's conversion, as a run stopped partway
             // through writing leaves it.
             WriteBytes(PathIn(folder, "I.AMB"), converted(january).substr(0, 5000));
         },
         "I.AMB",
         {incomplete, incomplete, incomplete, {"Restored: I.AMB", "Visszaállítva: I.AMB"}},
         "I.AMB",
         false},
        {"a run stopped before writing, the report named",
         [](const TempFolder& folder, const std::string& january, const std::string&) {
             // The same folder as "a backup alone" below; the two states differ only in the name
             // the user gives.
             WriteBytes(PathIn(folder, "L_OLD.AMB"), january);
         },
         "L.AMB",
         {reportMissing, reportMissing, reportMissing, {"Restored: L.AMB", "Visszaállítva: L.AMB"}},
         "L.AMB",
         false},
        {"a backup alone",
         [](const TempFolder& folder, const std::string& january, const std::string&) {
             WriteBytes(PathIn(folder, "L_OLD.AMB"), january);
         },
         "L_OLD.AMB",
         {reportOfBackupMissing,
          reportOfBackupMissing,
          reportOfBackupMissing,
          {"Restored: L.AMB", "Visszaállítva: L.AMB"}},
         "L.AMB",
         false},
        {"a report of header lines alone",
         [](const TempFolder& folder, const std::string&, const std::string&) {
             // No backup at all, so --verify and --restore have nothing to work from, while
             // in-place converts it.
             WriteBytes(PathIn(folder, "H.AMB"), HeaderOnly);
         },
         "H.AMB",
         {{"Converted: H.AMB", "Elkészült: H.AMB"},
          {"cannot tell", "nem eldönthető"},
          {"H.AMB: no backup H_OLD.AMB, so nothing to compare it with",
           "H.AMB: nincs biztonsági másolata (H_OLD.AMB), így nincs mivel összevetni"},
          {"H.AMB: no backup H_OLD.AMB, so nothing to put back",
           "H.AMB: nincs biztonsági másolata (H_OLD.AMB), így nincs mit visszaállítani"}},
         "H.AMB",
         false},
    };
#ifndef _WIN32
    // The report lives in another folder; the name given is a link to it.
    states.push_back({"a symbolic link",
                      [](const TempFolder& folder, const std::string& january, const std::string&) {
                          // The link's target is relative, so it resolves inside the test folder's
                          // "elsewhere" subfolder; the backup is then expected beside the target,
                          // as elsewhere/M_OLD.AMB.
                          CreateFolder(PathIn(folder, "elsewhere"));
                          WriteBytes(PathIn(folder, "elsewhere/M.AMB"), january);
                          fs::create_symlink("elsewhere/M.AMB", fs::path(PathIn(folder, "M.AMB")));
                      },
                      "M.AMB",
                      {{"skipped: a symbolic link; use --follow-symlinks", "kihagyva: szimbolikus hivatkozás"},
                       {"skipped: a symbolic link; --follow-symlinks is needed", "kihagyva: szimbolikus hivatkozás"},
                       {"skipped: a symbolic link; --follow-symlinks is needed", "kihagyva: szimbolikus hivatkozás"},
                       {"skipped: a symbolic link; --follow-symlinks is needed", "kihagyva: szimbolikus hivatkozás"}},
                      "elsewhere/M.AMB",
                      false});
#endif
    return states;
}

// Lets gtest name each parameter by its description instead of dumping the struct's bytes.
void PrintTo(const FolderState& state, std::ostream* out) { *out << state.what; }

class FolderStates : public testing::TestWithParam<FolderState> {};

// Runs each TEST_P below once for every state States() returns.
INSTANTIATE_TEST_SUITE_P(Each, FolderStates, testing::ValuesIn(States()));

// Puts --lang first and the name last, e.g. (\"--info\", \"hu\", \"G.AMB\") gives {\"--lang=hu\",
// \"--info\", \"G.AMB\"}.
std::vector<std::string> Arguments(const char* option, const char* language, const std::string& name)
{
    std::vector<std::string> arguments = {std::string("--lang=") + language};
    if (option != nullptr)
        arguments.push_back(option);
    arguments.push_back(name);
    return arguments;
}

TEST_P(FolderStates, EveryModeNamesTheStateInBothLanguages)
{
    const FolderState& state = GetParam();
    const std::string january = ReadBytes(SampleFile("MINTA01.AMB"));
    // Four modes by two languages: eight runs per state, each in its own folder because in-place
    // and --restore change the files.
    for (int mode = InPlace; mode < ModeCount; ++mode) {
        for (const char* language : {"en", "hu"}) {
            SCOPED_TRACE(std::string(state.what) + ", " + (ModeOption[mode] ? ModeOption[mode] : "in place") +
                         ", " + language);
            if (state.words[mode].english.empty())
                continue;
            TempFolder folder;
            state.make(folder, january, FebruaryOf(january));
            const ProgramResult result = RunAmconv(Arguments(ModeOption[mode], language, state.name), folder);
            // Both streams are searched together, since a result line may go to either:
            // "Converted" lines go to standard output, skip and failure lines to standard error.
            const std::string said = result.standardOutput + result.standardError;
            // language is a const char*, so it is compared as a std::string rather than by
            // pointer.
            const std::string& words =
                language == std::string("en") ? state.words[mode].english : state.words[mode].hungarian;
            EXPECT_NE(said.find(words), std::string::npos) << "expected \"" << words << "\" in:\n" << said;
        }
    }
}

// What a user reads in a line and does: move a file out of the folder, run a printed command, add the option
// named, or convert the file named. Each step is found in the words of the line's own language.
struct Advice {
    // Group 1 of each pattern is a file name: the file to move out, and the file to convert after
    // that; the lazy match with an optional \. leaves a sentence's closing period out of the name.
    std::regex moveOut;
    std::regex convert;
};

Advice AdviceIn(const std::string& language)
{
    // The Hungarian move pattern skips the folder name given in parentheses before the file name.
    if (language == "hu")
        return {std::regex(R"(helyezze át a mappából \([^)]*\) ezt: ([^ ,]+))"),
                std::regex(R"(alakítsa át ezt: ([^ ,]+?)\.?(\r?\n|$))")};
    return {std::regex(R"(move ([^ ]+) out of the folder)"), std::regex(R"(then convert ([^ ]+?)\.?(\r?\n|$))")};
}

void FollowTheAdvice(const TempFolder& folder, const FolderState& state, const std::string& language)
{
    const Advice advice = AdviceIn(language);
    // Accepts a command quoted either in backticks or in Hungarian „…” quotes; group 1 is the
    // arguments after amconv.
    const std::regex command(R"((?:`|„)amconv ([^`”]+)(?:`|”))");
    std::vector<std::string> arguments = {"--lang=" + language, state.name};
    // Runs amconv, acts on the one step its words give, and runs it again with the new arguments,
    // for at most four runs.
    for (int step = 0; step < 4; ++step) {
        const ProgramResult result = RunAmconv(arguments, folder);
        const std::string said = result.standardOutput + result.standardError;
        SCOPED_TRACE("step " + std::to_string(step) + ": amconv printed:\n" + said);
        std::smatch match;
        // A symbolic link's skip can end with status 0 while still asking for --follow-symlinks,
        // so that case must not count as done.
        if (result.exitStatus == 0 && said.find("--follow-symlinks") == std::string::npos)
            return;  // converted, or skipped as converted already
        // The moved file goes into an "archive" subfolder, and the same output must name the file
        // to convert next.
        if (std::regex_search(said, match, advice.moveOut)) {
            CreateFolder(PathIn(folder, "archive"));
            fs::rename(fs::path(PathIn(folder, match[1].str())), fs::path(PathIn(folder, "archive/" + match[1].str())));
            ASSERT_TRUE(std::regex_search(said, match, advice.convert)) << "moved out, but then what?";
            arguments = {"--lang=" + language, match[1].str()};
        } else if (std::regex_search(said, match, command)) {
            // The printed words are split on whitespace and run with the language prefixed; e.g.
            // `amconv --restore A.AMB` runs {"--lang=en", "--restore", "A.AMB"} and then converts
            // A.AMB.
            std::vector<std::string> printed = {"--lang=" + language};
            std::istringstream words(match[1].str());
            for (std::string word; words >> word;)
                printed.push_back(word);
            ASSERT_EQ(RunAmconv(printed, folder).exitStatus, 0) << "the printed command failed";
            arguments = {"--lang=" + language, printed.back()};  // then the report it put back is converted
        } else if (said.find("--follow-symlinks") != std::string::npos) {
            // Inserted right after --lang, so the file name stays the last argument.
            arguments.insert(arguments.begin() + 1, "--follow-symlinks");
        } else {
            // FAIL returns from FollowTheAdvice only; the checks in the calling test still run and
            // report the folder's state.
            FAIL() << "no next step to follow";
        }
    }
    // Reached when none of the four runs ended with status 0 without asking for --follow-symlinks.
    FAIL() << "still not converted after four steps";
}

TEST_P(FolderStates, FollowingThePrintedNextStepConvertsTheRightFile)
{
    const FolderState& state = GetParam();
    const std::string january = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string february = FebruaryOf(january);
    for (const std::string language : {"en", "hu"}) {
        SCOPED_TRACE(std::string(state.what) + ", " + language);
        TempFolder folder;
        state.make(folder, january, february);
        FollowTheAdvice(folder, state, language);
        // The export the report must be the conversion of: HeaderOnly for H.AMB, otherwise
        // February's or January's according to ofFebruary.
        const std::string original = state.report == "H.AMB" ? HeaderOnly : state.ofFebruary ? february : january;
        EXPECT_TRUE(ReadBytes(PathIn(folder, state.report)) ==
                    ReferenceConversion(original, RecordLayout::EndPadded))
            << state.report << " is not the conversion of the right export";
        // Replaces the trailing ".AMB" with "_OLD.AMB" and keeps any folder, e.g. elsewhere/M.AMB
        // gives elsewhere/M_OLD.AMB.
        const std::string backup = state.report.substr(0, state.report.size() - 4) + "_OLD.AMB";
        EXPECT_TRUE(ReadBytes(PathIn(folder, backup)) == original) << backup << " does not hold the export";
    }
}

}  // namespace
