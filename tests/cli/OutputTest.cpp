// What amconv prints besides its plain lines: JSON Lines for scripts, --quiet, the count at the end of a
// batch; and the names it takes for a report.

#include "AmconvRun.h"
#include "ReferenceConversion.h"
#include "ReasonToSkip.h"
#include "rules/RecordRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace {

// One JSON object of flat members, as --json writes them: each value as its JSON text ("\"x\"", "12",
// "true"), strings decoded. Throws std::runtime_error on anything that is not exactly one such object.
class JsonLine {
public:
    // Parses the whole text at once: '{', then key:value pairs split by commas, then '}', with
    // nothing after it. An empty object {} is allowed. Any departure throws, including running off
    // the end of the text.
    explicit JsonLine(const std::string& text) : text_(text)
    {
        Expect('{');
        if (Peek() != '}') {
            do {
                const std::string key = String();
                Expect(':');
                // emplace reports false when the key is already there, and a repeated key throws
                // rather than letting one value hide the other.
                if (!members_.emplace(key, Value()).second)
                    throw std::runtime_error("the key " + key + " twice");
            } while (Take(','));
        }
        Expect('}');
        if (at_ != text_.size())
            throw std::runtime_error("text after the object");
    }
    bool Has(const std::string& key) const { return members_.count(key) == 1; }
    // A string member's text.
    std::string Text(const std::string& key) const
    {
        // Value stores a string with its opening quote as a marker, so a leading '"' tells a
        // string from a number or true; Text strips it: {"a":"x"} stores "\"x" and returns "x".
        const std::string value = Raw(key);
        if (value.empty() || value[0] != '"')
            throw std::runtime_error(key + " is no string");
        return value.substr(1);
    }
    // A string member still carries its quote, so std::stoull throws std::invalid_argument on it,
    // and on true or false as well.
    unsigned long long Number(const std::string& key) const { return std::stoull(Raw(key)); }
    std::string Raw(const std::string& key) const
    {
        const auto member = members_.find(key);
        if (member == members_.end())
            throw std::runtime_error("no " + key + " in " + text_);
        return member->second;
    }

private:
    // Returns '\0' past the end, so Take and Expect fail there instead of reading out of range.
    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool Take(char c)
    {
        if (Peek() != c)
            return false;
        ++at_;
        return true;
    }
    void Expect(char c)
    {
        if (!Take(c))
            throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(at_) + " of " + text_);
    }
    std::string String()
    {
        Expect('"');
        std::string value;
        // text_.at throws std::out_of_range when the closing quote never comes, as in {"a":"x}.
        // The closing quote is consumed but not kept.
        for (char c = text_.at(at_++); c != '"'; c = text_.at(at_++)) {
            // JSON requires every character below 0x20 to be escaped, so one found raw means the
            // text is no valid JSON.
            if (static_cast<unsigned char>(c) < 0x20)
                throw std::runtime_error("a control character in a string");
            if (c != '\\') {
                value += c;
                continue;
            }
            const char escaped = text_.at(at_++);
            // simple and meant are aligned by position: 'n' is at index 5 of simple, so "\n"
            // becomes meant[5], a newline byte.
            const std::string simple = "\"\\/bfnrt";
            const std::string meant = "\"\\/\b\f\n\r\t";
            if (simple.find(escaped) != std::string::npos) {
                value += meant[simple.find(escaped)];
            } else if (escaped == 'u') {
                const unsigned code = std::stoul(text_.substr(at_, 4), nullptr, 16);
                at_ += 4;
                if (code >= 0x80)
                    throw std::runtime_error("amconv escapes only control characters");
                value += static_cast<char>(code);
            } else {
                throw std::runtime_error("a bad escape");
            }
        }
        return value;
    }
    std::string Value()
    {
        // Strings keep a leading '"' as a marker of their type; Text and Number rely on it.
        if (Peek() == '"')
            return "\"" + String();
        const std::size_t start = at_;
        // Any other value runs up to the next ',' or '}', so a space or an unquoted word ends up
        // inside it and is refused: "01x" fails the digit check.
        while (at_ < text_.size() && std::string(",}").find(text_[at_]) == std::string::npos)
            ++at_;
        const std::string value = text_.substr(start, at_ - start);
        if (value != "true" && value != "false" && value.find_first_not_of("0123456789") != std::string::npos)
            throw std::runtime_error("not a value: " + value);
        return value;
    }

    // The text being parsed, the cursor into it, and each key's value in its raw form as Value
    // returned it.
    std::string text_;
    std::size_t at_ = 0;
    std::map<std::string, std::string> members_;
};

// The objects of --json's output for its files. The output must end with one count object, whose counts
// add up to the files and agree with their outcomes; it is checked here and left out.
std::vector<JsonLine> JsonLines(const std::string& output)
{
    // Each line is parsed as it is read, so a line that is not a flat object throws and ends the
    // test.
    std::vector<JsonLine> lines;
    for (const std::string& line : OutputLines(output))
        lines.emplace_back(line);
    EXPECT_FALSE(lines.empty()) << "no count object at the end";
    if (lines.empty())
        return lines;
    // A copy, because a reference to back() would dangle once pop_back removes the element.
    const JsonLine counts = lines.back();
    lines.pop_back();
    EXPECT_EQ(counts.Text("outcome"), "counts");
    EXPECT_EQ(counts.Number("code"), 0u);
    EXPECT_EQ(counts.Number("files"), lines.size());
    // Tallies each outcome among the file objects; counts.Number throws if the count object lacks
    // an outcome that occurred, and it must equal the tally. Outcomes that never occurred are not
    // checked here.
    std::map<std::string, unsigned long long> outcomes;
    for (const JsonLine& line : lines) {
        EXPECT_NE(line.Text("outcome"), "counts") << "a count object before the end";
        ++outcomes[line.Text("outcome")];
    }
    for (const auto& [outcome, count] : outcomes)
        EXPECT_EQ(counts.Number(outcome), count) << outcome;
    return lines;
}

TEST(JsonLineParser, RefusesWhatIsNoFlatObject)
{
    // In order: empty text, no closing brace, text after the object, an unterminated string, a
    // value with a letter, single quotes, an array, and a repeated key.
    for (const char* bad :
         {"", "{", "{\"a\":1", "{\"a\":1}x", "{\"a\":\"x}", "{\"a\":01x}", "{'a':1}", "[1]", "{\"a\":1,\"a\":2}"})
        EXPECT_THROW(JsonLine{bad}, std::exception) << bad;
    const JsonLine good(R"({"file":"a\"b\\c\u001b","n":12,"ok":true})");
    EXPECT_EQ(good.Text("file"), "a\"b\\c\x1b");
    EXPECT_EQ(good.Number("n"), 12u);
    EXPECT_EQ(good.Raw("ok"), "true");
}

// Every line of a --json run: the mode, the file and the keys every line has.
void ExpectCommonKeys(const std::vector<JsonLine>& lines, const std::string& mode)
{
    for (const JsonLine& line : lines) {
        EXPECT_EQ(line.Text("mode"), mode);
        for (const char* key : {"file", "outcome", "code", "message"})
            EXPECT_TRUE(line.Has(key)) << key;
    }
}

TEST(AmconvJson, ConversionGivesOneObjectPerFileAndNoLinesForPeople)
{
    TempFolder folder;
    const std::string sample = WriteMixedBatch(folder);
#ifdef _WIN32
    const std::string oddName = "árvíztűrő.AMB";
    const std::string oddNameShown = oddName;
#else
    // Quotes and an escape character: the quotes are escaped in JSON, the control shown as a name shows it.
    const std::string oddName = "say \"hi\"\x1b.AMB";
    const std::string oddNameShown = "say \"hi\"\\x1b.AMB";
#endif
    WriteBytes(PathIn(folder, oddName), sample);

    // The five objects are expected in argument order; the failure of taken.AMB makes the exit
    // status 1, and --json leaves standard error empty.
    const ProgramResult result = RunAmconv({"--json", "A.AMB", "E.AMB", "taken.AMB", "notes.txt", oddName}, folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, "");
    const std::vector<JsonLine> lines = JsonLines(result.standardOutput);
    ASSERT_EQ(lines.size(), 5u) << result.standardOutput;
    ExpectCommonKeys(lines, "convert");
    EXPECT_EQ(lines[0].Text("file"), "A.AMB");
    EXPECT_EQ(lines[0].Text("outcome"), "converted");
    EXPECT_EQ(lines[0].Number("code"), 0u);
    EXPECT_EQ(lines[1].Text("outcome"), "converted");
    // E.AMB's end mark is reported at an offset equal to the sample's size, with 6 bytes after it
    // left out and kept in E_OLD.AMB.
    EXPECT_EQ(lines[1].Number("end_mark_at"), sample.size());
    EXPECT_EQ(lines[1].Number("bytes_left_out"), 6u);
    EXPECT_EQ(lines[1].Text("left_out_kept_in"), "E_OLD.AMB");
    EXPECT_EQ(lines[2].Text("outcome"), "failed");
    EXPECT_EQ(lines[2].Number("code"), 183u);
    EXPECT_EQ(lines[2].Text("message"), "I/O error 183.");
    EXPECT_TRUE(lines[2].Has("hint"));
    EXPECT_EQ(lines[3].Text("outcome"), "skipped");
    EXPECT_EQ(lines[3].Text("reason"), "not-a-report-name");
    EXPECT_EQ(lines[4].Text("file"), oddNameShown);
    EXPECT_EQ(lines[4].Text("outcome"), "converted");
}

// A script selects what did not succeed by its code or by an outcome of its own: in every mode, a failure
// carries a code that is not 0, whatever made it fail.
TEST(AmconvJson, EveryFailureInEveryModeCarriesACode)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    // Replaces one character at StartOfLine(sample, 9) with '9', so G.AMB differs from G_OLD.AMB
    // by that byte alone.
    const std::string otherMonth = sample.substr(0, StartOfLine(sample, 9)) + "9" + sample.substr(StartOfLine(sample, 9) + 1);
    const auto makeFolder = [&](const TempFolder& folder) {
        WriteWhatAStoppedRunLeft(folder, 4096);  // I.AMB incomplete, L_OLD.AMB without its report
        WriteBytes(PathIn(folder, "G_OLD.AMB"), sample);  // beside a new export
        WriteBytes(PathIn(folder, "G.AMB"), otherMonth);
        WriteBytes(PathIn(folder, "N.AMB"), sample);  // no backup
        WriteBytes(PathIn(folder, "C_OLD.AMB"), sample);  // a converted pair
        WriteBytes(PathIn(folder, "C.AMB"), ReferenceConversion(sample, RecordLayout::EndPadded));
    };
    // The names cover a stopped run, a backup, an export beside an old backup, a file with no
    // backup, a converted pair and a missing file, so each mode meets a failure of some kind.
    const std::vector<std::string> names = {"I.AMB", "L_OLD.AMB", "L.AMB", "G.AMB", "N.AMB", "C.AMB", "missing.AMB"};
    const std::vector<std::string> succeeded = {"converted", "skipped", "described", "matches", "restored"};
    const std::vector<std::string> failedOfItsOwn = {"differs", "incomplete", "not-converted", "not-restored"};
    // An empty mode means a plain conversion; -n needs an output name after each input, hence
    // "new-" plus the name.
    for (const char* mode : {"", "--info", "--verify", "--restore", "-n"}) {
        SCOPED_TRACE(mode);
        // A fresh folder for each mode, since a conversion or a restore changes the files that the
        // next mode would meet.
        TempFolder folder;
        makeFolder(folder);
        std::vector<std::string> arguments = {"--json"};
        if (*mode != '\0')
            arguments.push_back(mode);
        for (const std::string& name : names) {
            arguments.push_back(name);
            if (std::string(mode) == "-n")
                arguments.push_back("new-" + name);
        }
        const ProgramResult result = RunAmconv(arguments, folder);
        EXPECT_EQ(result.exitStatus, 1);
        std::size_t failures = 0;
        for (const JsonLine& line : JsonLines(result.standardOutput)) {
            const std::string outcome = line.Text("outcome");
            SCOPED_TRACE(line.Text("file") + ": " + outcome);
            if (outcome == "failed") {
                EXPECT_NE(line.Number("code"), 0u) << "a filter on the code misses it";
                ++failures;
            } else {
                // An outcome must appear in exactly one of the two lists; one in neither gives 0
                // and fails.
                const bool known = std::count(succeeded.begin(), succeeded.end(), outcome) +
                                       std::count(failedOfItsOwn.begin(), failedOfItsOwn.end(), outcome) ==
                                   1;
                EXPECT_TRUE(known) << "an outcome a script does not know";
            }
        }
        // missing.AMB is in every run, so each mode must report at least one failed object.
        EXPECT_GT(failures, 0u);
    }
}

TEST(AmconvJson, EveryOtherModeGivesItsOwnFields)
{
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    WriteBytes(PathIn(folder, "A.AMB"), sample);
    WriteBytes(PathIn(folder, "B.AMB"), sample);
    // Converts both first, so A.AMB and B.AMB are converted files and A_OLD.AMB, B_OLD.AMB their
    // backups.
    ASSERT_EQ(RunAmconv({"A.AMB", "B.AMB"}, folder).exitStatus, 0);
    std::string edited = ReadBytes(PathIn(folder, "B.AMB"));
    // Changes byte 100 of the converted B.AMB, so it no longer matches what B_OLD.AMB converts to.
    edited[100] = '#';
    WriteBytes(PathIn(folder, "B.AMB"), edited);

    const ProgramResult info = RunAmconv({"--json", "--info", "A.AMB", "A_OLD.AMB", "missing.AMB"}, folder);
    EXPECT_EQ(info.exitStatus, 1);
    EXPECT_EQ(info.standardError, "");
    const std::vector<JsonLine> described = JsonLines(info.standardOutput);
    ASSERT_EQ(described.size(), 3u);
    ExpectCommonKeys(described, "info");
    EXPECT_EQ(described[0].Text("outcome"), "described");
    EXPECT_EQ(described[0].Number("records"), 300u);
    EXPECT_EQ(described[0].Number("header_lines"), 8u);
    EXPECT_EQ(described[0].Text("verdict"), "looks-converted");
    EXPECT_EQ(described[0].Text("layout"), "end");
    EXPECT_EQ(described[1].Text("verdict"), "not-converted");
    // The backup is the unconverted file, so it reports the not-converted verdict and the length
    // of its longest record.
    EXPECT_EQ(described[1].Number("longest_record"), 254u);
    EXPECT_EQ(described[2].Text("outcome"), "failed");

    const ProgramResult verify = RunAmconv({"--json", "--verify", "A.AMB", "B.AMB", "B_OLD.AMB"}, folder);
    EXPECT_EQ(verify.exitStatus, 1);
    EXPECT_EQ(verify.standardError, "");
    const std::vector<JsonLine> checked = JsonLines(verify.standardOutput);
    ASSERT_EQ(checked.size(), 3u);
    ExpectCommonKeys(checked, "verify");
    EXPECT_EQ(checked[0].Text("verdict"), "matches");
    EXPECT_EQ(checked[0].Text("backup"), "A_OLD.AMB");
    EXPECT_EQ(checked[1].Text("outcome"), "differs");
    EXPECT_EQ(checked[1].Number("first_difference"), 100u);
    EXPECT_EQ(checked[1].Number("line"), 2u);
    EXPECT_EQ(checked[2].Text("outcome"), "skipped");
    // B_OLD.AMB named directly is a backup and is skipped, not checked.
    EXPECT_EQ(checked[2].Text("reason"), "backup");

    // A.AMB matches its backup and is restored; B.AMB was edited after conversion, so --restore
    // refuses it and names where it differs.
    const ProgramResult restore = RunAmconv({"--json", "--restore", "A.AMB", "B.AMB"}, folder);
    EXPECT_EQ(restore.exitStatus, 1);
    const std::vector<JsonLine> restored = JsonLines(restore.standardOutput);
    ASSERT_EQ(restored.size(), 2u);
    ExpectCommonKeys(restored, "restore");
    EXPECT_EQ(restored[0].Text("outcome"), "restored");
    EXPECT_EQ(restored[1].Text("outcome"), "not-restored");
    EXPECT_EQ(restored[1].Number("first_difference"), 100u);
    EXPECT_EQ(ReadBytes(PathIn(folder, "A.AMB")), sample);

    // A.AMB is the restored original by now; file names the input and output the new file.
    const ProgramResult newFile = RunAmconv({"--json", "-n", "A.AMB", "C.AMB"}, folder);
    EXPECT_EQ(newFile.exitStatus, 0);
    const std::vector<JsonLine> written = JsonLines(newFile.standardOutput);
    ASSERT_EQ(written.size(), 1u);
    ExpectCommonKeys(written, "new-file");
    EXPECT_EQ(written[0].Text("file"), "A.AMB");
    EXPECT_EQ(written[0].Text("output"), "C.AMB");
    EXPECT_EQ(written[0].Text("outcome"), "converted");
}

// What a stopped run left fails in every mode with keys a script can act on: the state and the name to give
// --restore; --verify calls an incomplete conversion an outcome of its own.
TEST(AmconvJson, WhatAStoppedRunLeftIsNamedWithItsStateAndTheNameToRestore)
{
    TempFolder folder;
    const std::size_t written = 4096;
    // The returned text is the full conversion; I.AMB holds only its first 4096 bytes, as the last
    // check confirms.
    const std::string converted = WriteWhatAStoppedRunLeft(folder, written);

    const ProgramResult rerun = RunAmconv({"--json", "I.AMB", "L_OLD.AMB", "L.AMB"}, folder);
    EXPECT_EQ(rerun.exitStatus, 1);
    EXPECT_EQ(rerun.standardError, "");
    const std::vector<JsonLine> failed = JsonLines(rerun.standardOutput);
    ASSERT_EQ(failed.size(), 3u);
    ExpectCommonKeys(failed, "convert");
    // In argument order: I.AMB is an incomplete conversion restored under its own name, while
    // L_OLD.AMB and L.AMB both lead to restoring L.AMB.
    const struct {
        const char* state;
        const char* restore;
    } expected[] = {
        {"incomplete-conversion", "I.AMB"}, {"backup-without-report", "L.AMB"}, {"report-missing", "L.AMB"}};
    for (std::size_t i = 0; i < failed.size(); ++i) {
        EXPECT_EQ(failed[i].Text("outcome"), "failed");
        EXPECT_EQ(failed[i].Text("stopped_run"), expected[i].state);
        EXPECT_EQ(failed[i].Text("restore"), expected[i].restore);
        // The message for people carries the same command, so the JSON keys and the text agree.
        EXPECT_NE(failed[i].Text("message").find(std::string("amconv --restore ") + expected[i].restore),
                  std::string::npos)
            << failed[i].Text("message");
    }
    // ends_at is how many bytes of the conversion were written, conversion_size the length the
    // whole conversion would have.
    EXPECT_EQ(failed[0].Number("ends_at"), written);
    EXPECT_EQ(failed[0].Number("conversion_size"), converted.size());

    const ProgramResult verify = RunAmconv({"--json", "--verify", "I.AMB"}, folder);
    EXPECT_EQ(verify.exitStatus, 1);
    const std::vector<JsonLine> checked = JsonLines(verify.standardOutput);
    ASSERT_EQ(checked.size(), 1u);
    ExpectCommonKeys(checked, "verify");
    EXPECT_EQ(checked[0].Text("outcome"), "incomplete");
    EXPECT_EQ(checked[0].Text("verdict"), "incomplete");
    EXPECT_EQ(checked[0].Number("ends_at"), written);
    EXPECT_EQ(checked[0].Number("conversion_size"), converted.size());
    EXPECT_EQ(checked[0].Text("restore"), "I.AMB");
    // --verify only reads: I.AMB must still hold exactly the bytes the stopped run left.
    EXPECT_EQ(ReadBytes(PathIn(folder, "I.AMB")), converted.substr(0, written)) << "a check changed the file";
}

#ifndef _WIN32
// A failure after the rename that the run undid says where the original is, as the line for people does.
TEST(AmconvJson, AnUndoneFailureNamesWhereTheOriginalIsBack)
{
    TempFolder folder;
    const std::string large = ReadBytes(SampleFile("MINTA01.AMB"));  // more than the limit of 64 KiB
    WriteBytes(PathIn(folder, "large.AMB"), large);

    // prlimit caps every file the run writes at 65536 bytes, so the converted copy of the larger
    // sample cannot be written in full.
    const ProgramResult result = RunProgram(
        "/usr/bin/prlimit", {"--fsize=65536", AmconvProgram().native(), "--json", "large.AMB"}, folder.Path());

    EXPECT_EQ(result.exitStatus, 1);
    const std::vector<JsonLine> lines = JsonLines(result.standardOutput);
    ASSERT_EQ(lines.size(), 1u) << result.standardOutput;
    EXPECT_EQ(lines[0].Text("outcome"), "failed");
    EXPECT_EQ(lines[0].Number("code"), 223u);
    EXPECT_EQ(lines[0].Text("original_back_as"), "large.AMB");
    // The original is back under its own name, and no object claims it is kept under another.
    EXPECT_FALSE(lines[0].Has("original_kept_as"));
    EXPECT_TRUE(ReadBytes(PathIn(folder, "large.AMB")) == large);
}

// A batch's objects come once their files are flushed, in order; a file whose flush failed is undone and
// its object says so.
TEST(AmconvJson, AFileWhoseFlushFailedIsUndoneAndSaysWhereTheOriginalIs)
{
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    for (const char* name : {"A.AMB", "B.AMB", "C.AMB"})
        WriteBytes(PathIn(folder, name), sample);
    // B.AMB's first flush is its original's write-out before the rename; the second, its converted file's.
    setenv("LD_PRELOAD", FAIL_FSYNC_PATH, 1);
    setenv("JAROKONV_TEST_FAIL_FSYNC", "B.AMB:2", 1);
    const ProgramResult result = RunAmconv({"--json", "A.AMB", "B.AMB", "C.AMB"}, folder);
    // Cleared at once, so later tests in this process do not start amconv with the failing fsync.
    unsetenv("JAROKONV_TEST_FAIL_FSYNC");
    unsetenv("LD_PRELOAD");

    EXPECT_EQ(result.exitStatus, 1);
    const std::vector<JsonLine> lines = JsonLines(result.standardOutput);
    ASSERT_EQ(lines.size(), 3u) << result.standardOutput;
    EXPECT_EQ(lines[0].Text("file"), "A.AMB");
    EXPECT_EQ(lines[0].Text("outcome"), "converted");
    EXPECT_EQ(lines[1].Text("file"), "B.AMB");
    EXPECT_EQ(lines[1].Text("outcome"), "failed");
    EXPECT_EQ(lines[1].Number("code"), 1117u);
    // Only B.AMB fails; A.AMB before it and C.AMB after it are converted, and B.AMB is back as the
    // original, with no backup left.
    EXPECT_EQ(lines[1].Text("original_back_as"), "B.AMB");
    EXPECT_EQ(lines[2].Text("file"), "C.AMB");
    EXPECT_EQ(lines[2].Text("outcome"), "converted");
    EXPECT_TRUE(ReadBytes(PathIn(folder, "B.AMB")) == sample);
    EXPECT_FALSE(FileExists(PathIn(folder, "B_OLD.AMB")));
}
#endif

// Each layout's words in --info's line, in both languages, and its name for scripts in --json.
TEST(AmconvInfo, NamesEachLayoutInEitherLanguageAndForScripts)
{
    // Both files hold the same bytes and differ only in name, so the layout reported follows from
    // the name.
    const struct {
        const char* name;
        const char* english;
        const char* hungarian;
        const char* json;
    } cases[] = {
        {"A.AMB", "blanks at the end", "az új szóközök helye: a sor vége", "end"},
        {"B.am1", "blanks before column 195", "az új szóközök helye: a 195. oszlop előtt", "column-195"},
    };
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(PathIn(folder, c.name), sample);
        const ProgramResult english = RunAmconv({"--lang=en", "--info", c.name}, folder);
        EXPECT_EQ(english.exitStatus, 0);
        // The words must stand between commas, as a whole field of the line.
        EXPECT_NE(english.standardOutput.find(std::string(", ") + c.english + ", "), std::string::npos)
            << english.standardOutput;
        const ProgramResult hungarian = RunAmconv({"--lang=hu", "--info", c.name}, folder);
        EXPECT_EQ(hungarian.exitStatus, 0);
        EXPECT_NE(hungarian.standardOutput.find(std::string(", ") + c.hungarian + ", "), std::string::npos)
            << hungarian.standardOutput;
        const ProgramResult json = RunAmconv({"--json", "--info", c.name}, folder);
        EXPECT_EQ(json.exitStatus, 0);
        const std::vector<JsonLine> described = JsonLines(json.standardOutput);
        ASSERT_EQ(described.size(), 1u);
        EXPECT_EQ(described[0].Text("layout"), c.json);
    }
}

TEST(AmconvQuiet, PrintsOnlyFailuresAndWarningsAndTheCountWhenSomethingFailed)
{
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    WriteBytes(PathIn(folder, "A.AMB"), sample);
    WriteBytes(PathIn(folder, "E.AMB"), sample + "\x1A" + "tail\r\n");
    WriteBytes(PathIn(folder, "B.AMB"), sample);  // a backup is skipped only beside its report
    WriteBytes(PathIn(folder, "B_OLD.AMB"), sample);

    // A.AMB is converted quietly, B_OLD.AMB is skipped beside its report without a word, and E.AMB
    // gives a warning. Nothing failed, so there is no count line and the exit status is 0.
    const ProgramResult calm = RunAmconv({"--quiet", "A.AMB", "B_OLD.AMB", "E.AMB"}, folder);
    EXPECT_EQ(calm.exitStatus, 0);
    EXPECT_EQ(calm.standardOutput, "");
    const std::vector<std::string> warnings = OutputLines(calm.standardError);
    ASSERT_EQ(warnings.size(), 1u) << calm.standardError;  // the end mark's warning, no skip, no count
    EXPECT_EQ(warnings[0].rfind("amconv: E.AMB: ", 0), 0u) << warnings[0];

    const ProgramResult failing = RunAmconv({"--quiet", "A.AMB", "missing.AMB"}, folder);
    EXPECT_EQ(failing.exitStatus, 1);
    EXPECT_EQ(failing.standardOutput, "");
    const std::vector<std::string> errors = OutputLines(failing.standardError);
    ASSERT_EQ(errors.size(), 2u) << failing.standardError;
    EXPECT_EQ(errors[0].rfind("amconv: missing.AMB: ", 0), 0u) << errors[0];
    // A.AMB was converted by the run above, so now it is skipped; the count appears because
    // missing.AMB failed.
    EXPECT_EQ(errors[1], "amconv: 1 skipped, 1 failed");

    // --verify keeps only the files that differ.
    std::string edited = ReadBytes(PathIn(folder, "E.AMB"));
    edited[100] = '#';
    WriteBytes(PathIn(folder, "E.AMB"), edited);
    // E.AMB was edited after its conversion, so only it differs and only its line is printed.
    const ProgramResult verify = RunAmconv({"--quiet", "--verify", "A.AMB", "E.AMB"}, folder);
    EXPECT_EQ(verify.exitStatus, 1);
    const std::vector<std::string> differing = OutputLines(verify.standardOutput);
    ASSERT_EQ(differing.size(), 1u) << verify.standardOutput;
    EXPECT_EQ(differing[0].rfind("E.AMB: ", 0), 0u) << differing[0];
    // The count goes to standard error here as well: one file differs, and the exit status is 1.
    EXPECT_EQ(verify.standardError, "amconv: 1 matches, 1 differs" + NewLine);
}

#ifndef _WIN32
// A cron job that runs --quiet learns of every report left as it was for a reason to act on: a link, a
// stopped run, a name that is no report's; what is done already (a converted pair, a backup) stays silent.
TEST(AmconvQuiet, NamesEveryReportLeftAsItWasThatNeedsTheUserAndCountsIt)
{
    TempFolder folder;
    WriteWhatAStoppedRunLeft(folder, 4096);  // I.AMB incomplete
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    CreateFolder(PathIn(folder, "elsewhere"));
    WriteBytes(PathIn(folder, "elsewhere/M.AMB"), sample);
    std::filesystem::create_symlink("elsewhere/M.AMB", std::filesystem::path(PathIn(folder, "M.AMB")));
    WriteBytes(PathIn(folder, "A.AMB"), sample);
    WriteBytes(PathIn(folder, "notes.txt"), "notes\r\n");
    WriteBytes(PathIn(folder, "C_OLD.AMB"), sample);
    WriteBytes(PathIn(folder, "C.AMB"), ReferenceConversion(sample, RecordLayout::EndPadded));

    // A single link: its line is printed under -q, yet a skip alone leaves the exit status 0.
    const ProgramResult link = RunAmconv({"-q", "M.AMB"}, folder);
    EXPECT_EQ(link.exitStatus, 0);
    EXPECT_EQ(link.standardError, "amconv: M.AMB: skipped: a symbolic link; use --follow-symlinks to convert the file "
                                  "it points to, where it lives\n");

    const ProgramResult batch =
        RunAmconv({"--quiet", "M.AMB", "I.AMB", "A.AMB", "notes.txt", "C.AMB", "C_OLD.AMB"}, folder);
    EXPECT_EQ(batch.exitStatus, 1);
    EXPECT_EQ(batch.standardOutput, "");
    const std::vector<std::string> lines = OutputLines(batch.standardError);
    ASSERT_EQ(lines.size(), 4u) << batch.standardError;
    EXPECT_EQ(lines[0].rfind("amconv: M.AMB: skipped: a symbolic link", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("amconv: I.AMB: incomplete conversion", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("amconv: notes.txt: skipped: not a report name", 0), 0u) << lines[2];
    // A.AMB converted; M.AMB, notes.txt, C.AMB and C_OLD.AMB skipped; I.AMB failed. C.AMB and
    // C_OLD.AMB are counted but print no line.
    EXPECT_EQ(lines[3], "amconv: 1 converted, 4 skipped, 1 failed");
    // The link was skipped, so the file it points to must still hold the unconverted sample.
    EXPECT_EQ(ReadBytes(PathIn(folder, "elsewhere/M.AMB")), sample) << "the link's file was converted";
}
#endif

TEST(AmconvSummary, OneFileHasNoCountAndABatchCountsEachOutcome)
{
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AM1"));
    for (const char* name : {"a.AM1", "b.AM1", "c.AM1"})
        WriteBytes(PathIn(folder, name), sample);

    // A single file prints no count, so standard error stays empty.
    const ProgramResult one = RunAmconv({"a.AM1"}, folder);
    EXPECT_EQ(one.standardError, "");
    // a.AM1 was converted above and is now skipped, a_OLD.AM1 is skipped as its backup, b.AM1 and
    // c.AM1 are converted and gone.AM1 fails: 2 converted, 2 skipped, 1 failed.
    const ProgramResult batch = RunAmconv({"a.AM1", "a_OLD.AM1", "b.AM1", "c.AM1", "gone.AM1"}, folder);
    EXPECT_EQ(batch.exitStatus, 1);
    const std::vector<std::string> errors = OutputLines(batch.standardError);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "amconv: 2 converted, 2 skipped, 1 failed");
}

TEST(ReportName, EndsInDotAmAndOneMoreCharacterInAnyCase)
{
    const struct {
        const char* path;
        bool isReport;
    } cases[] = {
        {"A123.AMB", true},     {"a123.amb", true},      {"x.Am1", true},  {"dir/A.AM9", true},
        {"A.AM\xC5\x90", true},  // one character of two bytes
        {"x.AM\xF0\x9F\x98\x80", true},  // one character of four bytes, two UTF-16 units
        {"x.AM\xC5\x90\xC5\x90", false},
        {"level.txt", false},   {"A123.AMB.txt", false}, {"A.AM", false},  {"A.AMBX", false},
        {"AMB", false},         {"A.AMB.", false},       {"A.A1B", false}, {"dir.AMB/x", false},
    };
    // Only the path's last name counts, and the character after ".AM" is counted as one character
    // whatever its byte length; a trailing dot, a second character or a report-like folder name
    // does not qualify.
    for (const auto& c : cases) {
        EXPECT_EQ(HasReportName(FromUtf8(c.path)), c.isReport) << c.path;
    }
}

TEST(ReportName, OtherNamesAreSkippedInPlaceButTakenByForceAndByTheModesThatChangeNothing)
{
    TempFolder folder;
    const std::string sample = ReadBytes(SampleFile("MINTA01.AM1"));
    WriteBytes(PathIn(folder, "szamok.csv"), sample);
    WriteBytes(PathIn(folder, "A123.AMB.txt"), sample);

    // Two names that are not report names, skipped in place: a skip is not a failure, so the exit
    // status is 0, with two skip lines and the count.
    const ProgramResult skipped = RunAmconv({"szamok.csv", "A123.AMB.txt"}, folder);
    EXPECT_EQ(skipped.exitStatus, 0);
    EXPECT_EQ(skipped.standardOutput, "");
    const std::vector<std::string> lines = OutputLines(skipped.standardError);
    ASSERT_EQ(lines.size(), 3u) << skipped.standardError;
    EXPECT_EQ(lines[0].rfind("amconv: szamok.csv: skipped: not a report name", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("--force"), std::string::npos) << lines[0];
    EXPECT_EQ(ReadBytes(PathIn(folder, "szamok.csv")), sample);
    EXPECT_FALSE(FileExists(PathIn(folder, "szamok_OLD.csv")));

    const ProgramResult info = RunAmconv({"--info", "szamok.csv"}, folder);
    EXPECT_EQ(info.exitStatus, 0);
    // --info reads the file whatever its name: 8 header lines and 280 records.
    EXPECT_EQ(info.standardOutput.rfind("szamok.csv: 8 header lines, 280 records", 0), 0u) << info.standardOutput;

    const ProgramResult newFile = RunAmconv({"-n", "szamok.csv", "out.csv"}, folder);
    EXPECT_EQ(newFile.exitStatus, 0) << newFile.standardError;
    // The new file from a .csv name has the 195-column layout.
    EXPECT_TRUE(ReadBytes(PathIn(folder, "out.csv")) == ReferenceConversion(sample, RecordLayout::Column195));

    const ProgramResult forced = RunAmconv({"--force", "szamok.csv"}, folder);
    EXPECT_EQ(forced.exitStatus, 0) << forced.standardError;
    // --force converts in place and keeps the original as szamok_OLD.csv.
    EXPECT_EQ(ReadBytes(PathIn(folder, "szamok_OLD.csv")), sample);

    const ProgramResult verify = RunAmconv({"--verify", "szamok.csv"}, folder);
    // --verify takes the forced pair under its .csv name and finds that they match.
    EXPECT_EQ(verify.exitStatus, 0) << verify.standardOutput << verify.standardError;
}

}  // namespace
