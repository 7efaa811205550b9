// Every step of every run stopped: each run is made once to learn the system calls it makes, then once more
// for each of those calls with that call failing, with another program acting right after it, and with the
// process ended there (kill -9: no undo reaches the disk). After each, the folder must hold what the run
// said (a success is true), or a state amconv names; nothing of the original or of the other program is
// lost; and amconv --restore puts the original back byte for byte. A step added to a run is stopped here
// with no new test.

#include "Amconv.h"
#include "CallSteps.h"
#include "run/StoppedRuns.h"
#include "ReportFixtures.h"
#include "TestFiles.h"
#include "base/InOutError.h"
#include "base/LeftoverNames.h"
#include "rules/RecordRules.h"
#include "run/ConvertReportFile.h"
#include "run/RunBlocks.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Files = std::map<NativeString, std::string>;  // a folder's names and their bytes

class QuietProgress : public ProgressSink {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void YieldAfterLine() override {}
};

Files Look(const TempFolder& folder)
{
    Files files;
    for (const NativeString& name : FolderContents(folder.Path()))
        files[name] = ReadBytes(folder.File(name));
    return files;
}

std::string Shown(const NativeString& name) { return ToUtf8(name); }

// Which file a name holds, without opening it.
std::string IdentityOf(const NativeString& path)
{
#ifdef _WIN32
    // No write leases to wait for on Windows: the file's bytes tell it.
    try {
        return ReadBytes(path);
    } catch (const std::exception&) {
        return std::string();
    }
#else
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return std::string();
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
#endif
}

std::string Shown(const Files& files)
{
    std::string text = "{";
    for (const auto& [name, bytes] : files)
        text += " " + Shown(name) + " (" + std::to_string(bytes.size()) + " bytes)";
    return text + " }";
}

// amconv itself, in this process, its lines kept out of the test's output.
int Amconv(const std::vector<NativeString>& arguments)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = RunAmconv(arguments);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return status;
}

// A report of the run and what its conversion is.
struct Report {
    NativeString name;
    ReportFixture bytes;
};

enum class Start { Originals, ConvertedPairs };
enum class Kind { InPlace, NewFile, Restore, Verify };

struct Protocol {
    const char* name;
    Kind kind;
    std::vector<Report> reports;
    // Makes the run on the folder; true when it says it succeeded.
    std::function<bool(const TempFolder& folder)> run;
    Start start = Start::Originals;
    // The undo: every case first fails the run at its latest step whose failure is undone.
    bool afterLateFailure = false;
};

const char ForeignFile[] = "ANOTHER PROGRAM'S FILE\r\n";
const char ForeignAppend[] = "WRITTEN BY ANOTHER PROGRAM\r\n";

// What another program does to a name in the folder, right after a step.
enum class Act { Replace, Remove, Append };
const char* const ActNames[] = {"replaced", "removed", "written to"};

struct RaceRecord {
    bool happened = false;
    Act act = Act::Remove;
    NativeString name;
    bool targetHeldAnOriginal = false;
    bool waitedForALease = false;
    Files after;  // the folder right after the act
};

struct Case {
    StepMode mode;
    std::size_t at;
    std::optional<Act> act;
    std::size_t nameIndex = 0;  // which name of the folder at that moment the act takes
};

std::string Describe(const Protocol& protocol, const Case& c, const std::vector<const char*>& calls,
                     const RaceRecord& race)
{
    std::ostringstream text;
    text << protocol.name << ", call " << c.at << " (" << (c.at < calls.size() ? calls[c.at] : "?") << ") ";
    switch (c.mode) {
    case StepMode::Fail: text << "failing"; break;
    case StepMode::Kill: text << "ending the process"; break;
    case StepMode::Race:
        text << "followed by another program: " << Shown(race.name) << " " << ActNames[static_cast<int>(*c.act)];
        break;
    case StepMode::Count: break;
    }
    return text.str();
}

class EveryStep : public testing::TestWithParam<int> {
protected:
    void Prepare(const Protocol& protocol)
    {
        for (const NativeString& name : FolderContents(folder.Path()))
            fs::remove(fs::path(folder.File(name)));
        for (const Report& report : protocol.reports) {
            if (protocol.start == Start::ConvertedPairs) {
                WriteBytes(folder.File(report.name), report.bytes.converted);
                WriteBytes(BackupFileName(folder.File(report.name)), report.bytes.original);
            } else {
                WriteBytes(folder.File(report.name), report.bytes.original);
            }
        }
        startingFiles = Look(folder);
        // Each case's looks list the folder as it is now, as the next amconv would.
        ForgetListedFolders();
        originalFiles.clear();
        for (const Report& report : protocol.reports) {
            const NativeString path = folder.File(report.name);
            originalFiles.insert(IdentityOf(protocol.start == Start::ConvertedPairs ? BackupFileName(path) : path));
        }
    }

    // The run under `plan`; the calls it made.
    std::vector<const char*> Walk(const Protocol& protocol, const StepPlan& plan, bool& succeeded, bool& reached)
    {
        WrapSystemCalls(plan);
        try {
            succeeded = protocol.run(folder);
        } catch (...) {
            succeeded = false;
        }
        StepLog log = UnwrapSystemCalls();
        reached = log.reached;
        return log.calls;
    }

    void PlayAnotherProgram(const Case& c, RaceRecord& race, bool readsTheFolder)
    {
        // The names a program can know: a run's own short-lived names are random, so that none guesses them.
        std::vector<NativeString> names;
        for (const NativeString& name : FolderContents(folder.Path()))
            if (!LeftoverOwner(name))
                names.push_back(name);
        if (c.nameIndex >= names.size())
            return;
        race.act = *c.act;
        race.name = names[c.nameIndex];
        const fs::path target(folder.File(race.name));
        // Known by the file's identity, not its bytes: opening a file the run holds a write lease on would wait
        // for the run, which waits here. An original keeps its identity through the run's renames.
        race.targetHeldAnOriginal = originalFiles.count(IdentityOf(target)) > 0;
        // Only a run that takes no write lease (--verify) has the folder read here.
        Files expected = readsTheFolder ? Look(folder) : Files();
        std::error_code error;
        switch (*c.act) {
        case Act::Replace: {
            const NativeString staged = elsewhere.File(NATIVE_TEXT("other"));
            WriteBytes(staged, ForeignFile);
            fs::rename(fs::path(staged), target, error);
            expected[race.name] = ForeignFile;
            break;
        }
        case Act::Remove:
            fs::remove(target, error);
            expected.erase(race.name);
            break;
        case Act::Append:
            waitedForALease = false;
            if (!AppendAsAnotherProgram(target))
                error = std::make_error_code(std::errc::permission_denied);
            expected[race.name] += ForeignAppend;
            break;
        }
        race.happened = !error;
        race.waitedForALease = waitedForALease;
        race.after = expected;
    }

#ifdef _WIN32
    // A file the run holds without sharing its writing cannot be opened by another program: no act then.
    bool AppendAsAnotherProgram(const fs::path& target)
    {
        std::ofstream file(target, std::ios::binary | std::ios::app);
        return static_cast<bool>(file << ForeignAppend);
    }
    bool WaitForAnotherProgram() { return true; }
#else
    // In a process of its own: where the run holds a lease on the file, its open waits, as another program's
    // does, until the run lets go of it (done by the end of the run). The act is the file's that has the name
    // now, and begins now: the child says so (written, or waiting for the lease) before the run goes on.
    bool AppendAsAnotherProgram(const fs::path& target)
    {
        int word[2];
        if (pipe(word) != 0)
            return false;
        const pid_t child = fork();
        if (child == 0) {
            close(word[0]);
            // None of the run's files: a lease held through a copy of its own would keep the open waiting.
            for (int descriptor = 3; descriptor < 1024; ++descriptor)
                if (descriptor != word[1])
                    close(descriptor);
            const int pinned = open(target.c_str(), O_PATH | O_NOFOLLOW);
            const std::string same = "/proc/self/fd/" + std::to_string(pinned);
            int file = open(same.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK);
            char begun = 1;
            if (file < 0 && errno == EWOULDBLOCK) {
                begun = 2;
                (void)!write(word[1], &begun, 1);
                file = open(same.c_str(), O_WRONLY | O_APPEND);
            }
            const bool written = pinned >= 0 && file >= 0 &&
                                 write(file, ForeignAppend, sizeof ForeignAppend - 1) ==
                                     static_cast<ssize_t>(sizeof ForeignAppend - 1);
            (void)!write(word[1], &begun, 1);
            _exit(written ? 0 : 1);
        }
        close(word[1]);
        char begun = 0;
        if (child > 0)
            (void)!read(word[0], &begun, 1);
        close(word[0]);
        waitedForALease = begun == 2;
        anotherProgram = child;
        return child > 0;
    }
    // Whether it wrote: an act that could not be done is no act.
    bool WaitForAnotherProgram()
    {
        if (anotherProgram <= 0)
            return true;
        int status = 0;
        waitpid(anotherProgram, &status, 0);
        anotherProgram = 0;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    pid_t anotherProgram = 0;
#endif
    // The other program's open waited for the run to let go of its lease on the file: see Judge.
    bool waitedForALease = false;

    // What is wrong with the folder after a case, or nothing.
    std::vector<std::string> Judge(const Protocol& protocol, bool succeeded, const RaceRecord& race);

    TempFolder folder;
    TempFolder elsewhere;
    Files startingFiles;
    std::set<std::string> originalFiles;  // the originals' identities (IdentityOf)
    QuietProgress progress;
};

bool SomeFileHolds(const Files& files, const std::string& bytes)
{
    for (const auto& entry : files)
        if (entry.second == bytes)
            return true;
    return false;
}

bool SomeFileContains(const Files& files, const std::string& bytes)
{
    for (const auto& entry : files)
        if (entry.second.find(bytes) != std::string::npos)
            return true;
    return false;
}

// The folder as the run's success means it.
Files SucceededFolder(const Protocol& protocol, const TempFolder& folder)
{
    Files files;
    for (const Report& report : protocol.reports) {
        const NativeString path = folder.File(report.name);
        const NativeString name = fs::path(path).filename().native();
        const NativeString backup = fs::path(BackupFileName(path)).filename().native();
        switch (protocol.kind) {
        case Kind::InPlace:
            files[name] = report.bytes.converted;
            files[backup] = report.bytes.original;
            break;
        case Kind::NewFile:
            files[name] = report.bytes.original;
            files[NATIVE_TEXT("NEW.AMB")] = report.bytes.converted;
            break;
        case Kind::Restore: files[name] = report.bytes.original; break;
        case Kind::Verify:
            files[name] = report.bytes.converted;
            files[backup] = report.bytes.original;
            break;
        }
    }
    return files;
}

// How one report stands, as amconv's next run would find it: a state it names, or why it is none.
std::optional<std::string> UnnamedState(const Report& report, const TempFolder& folder, const Files& files,
                                        bool raced, QuietProgress& progress)
{
    const NativeString path = folder.File(report.name);
    const NativeString backupName = fs::path(BackupFileName(path)).filename().native();
    RunBlocks blocks;
    // As the next amconv looks: the run just walked may have listed the folder before it left a file there.
    ForgetListedFolders();
    try {
        const BackupState state = RefuseStoppedRun(path, true, progress, blocks);
        if (raced)
            return std::nullopt;  // another program's file: the next run words whatever it finds
        const auto report_ = files.find(report.name);
        const auto backup = files.find(backupName);
        switch (state) {
        case BackupState::NoBackup:
            if (report_ != files.end() && report_->second == report.bytes.original)
                return std::nullopt;
            return std::string("no backup, and the report is not the untouched original");
        case BackupState::Matches:
            if (backup != files.end() && backup->second == report.bytes.original)
                return std::nullopt;
            return std::string("a matching pair whose backup is not the original");
        default: return std::string("the report differs from its backup's conversion");
        }
    } catch (const StoppedRunError&) {
        return std::nullopt;
    } catch (const EInOutError& error) {
        if (raced)
            return std::nullopt;
        return "the next run fails with " + std::to_string(error.Code()) + " before it names a state";
    }
}

std::vector<std::string> EveryStep::Judge(const Protocol& protocol, bool succeeded,
                                          const RaceRecord& race)
{
    std::vector<std::string> faults;
    const Files files = Look(folder);
    const bool raced = race.happened;

    // Nothing lost: every original still under some name, unless another program took it away itself.
    for (const Report& report : protocol.reports)
        if (!SomeFileHolds(files, report.bytes.original) && !(raced && race.targetHeldAnOriginal))
            faults.push_back("the original of " + Shown(report.name) + " is under no name: " + Shown(files));
    if (raced && race.act == Act::Replace && !SomeFileHolds(files, ForeignFile))
        faults.push_back("the other program's file is gone: " + Shown(files));
    // A program whose open the run's lease held up gets the file only once the run has let go of it: a run
    // that fails then removes its new file as before, and what that program writes goes with it.
    if (raced && race.act == Act::Append && !race.waitedForALease && !SomeFileContains(files, ForeignAppend))
        faults.push_back("the other program's bytes are gone: " + Shown(files));

    if (protocol.kind == Kind::Verify) {
        if (files != (raced ? race.after : startingFiles))
            faults.push_back("--verify changed the folder: " + Shown(files));
        return faults;
    }
    if (succeeded && !raced && files != SucceededFolder(protocol, folder))
        faults.push_back("a success that is not true: " + Shown(files));
    if (succeeded && !raced)
        return faults;

    if (protocol.kind == Kind::NewFile) {
        // The input is never touched; the new name holds the whole conversion or nothing, and what a stopped
        // run left beside it is named.
        const Report& input = protocol.reports.front();
        const auto output = files.find(NATIVE_TEXT("NEW.AMB"));
        if (!raced && output != files.end() && output->second != input.bytes.converted)
            faults.push_back("a cut-off new file: " + Shown(files));
        try {
            ForgetListedFolders();
            RefuseStoppedRunByName(folder.File(NATIVE_TEXT("NEW.AMB")));
            for (const auto& entry : files)
                if (!raced && entry.first != input.name && entry.first != NATIVE_TEXT("NEW.AMB"))
                    faults.push_back("an unnamed file beside the new one: " + Shown(files));
        } catch (const StoppedRunError&) {
        }
        return faults;
    }

    std::set<NativeString> pairNames;
    for (const Report& report : protocol.reports) {
        pairNames.insert(report.name);
        pairNames.insert(fs::path(BackupFileName(folder.File(report.name))).filename().native());
        if (const std::optional<std::string> why = UnnamedState(report, folder, files, raced, progress))
            faults.push_back("an unnamed state for " + Shown(report.name) + " (" + *why + "): " + Shown(files));
    }
    if (!faults.empty())
        return faults;

    // --restore mends each report the run touched; the original is back under its name, nothing else remains.
    Files originals;
    for (const Report& report : protocol.reports)
        originals[report.name] = report.bytes.original;
    if (files != originals)
        for (const Report& report : protocol.reports)
            Amconv({NATIVE_TEXT("--restore"), folder.File(report.name)});
    const Files mended = Look(folder);
    if (raced) {
        for (const Report& report : protocol.reports)
            if (!SomeFileHolds(mended, report.bytes.original) && !race.targetHeldAnOriginal)
                faults.push_back("--restore lost the original of " + Shown(report.name) + ": " + Shown(mended));
        if (race.act == Act::Replace && !SomeFileHolds(mended, ForeignFile))
            faults.push_back("--restore removed the other program's file: " + Shown(mended));
        return faults;
    }
    if (mended != originals)
        faults.push_back("--restore did not put the originals back: " + Shown(mended) + " from " + Shown(files));
    return faults;
}

QuietProgress windowProgress;

bool ConvertAsTheWindowDoes(const TempFolder& folder)
{
    ConvertReportFile(folder.File(NATIVE_TEXT("R.AMB")), windowProgress);
    return true;
}

std::vector<Protocol> Protocols()
{
    const Report single{NATIVE_TEXT("R.AMB"), MakeReport(6, RecordLayout::EndPadded)};
    std::vector<Protocol> protocols;
    protocols.push_back({"convert in place", Kind::InPlace, {single}, ConvertAsTheWindowDoes});
    protocols.push_back({"undo of a run in place", Kind::InPlace, {single}, ConvertAsTheWindowDoes,
                         Start::Originals, true});
    protocols.push_back({"amconv batch (flushed as a group)",
                         Kind::InPlace,
                         {{NATIVE_TEXT("A.AMB"), MakeReport(3, RecordLayout::EndPadded)},
                          {NATIVE_TEXT("B.AMB"), MakeReport(5, RecordLayout::EndPadded, true)},
                          {NATIVE_TEXT("C.AMB"), MakeReport(1, RecordLayout::EndPadded)}},
                         [](const TempFolder& folder) {
                             return Amconv({folder.File(NATIVE_TEXT("A.AMB")), folder.File(NATIVE_TEXT("B.AMB")),
                                            folder.File(NATIVE_TEXT("C.AMB"))}) == 0;
                         }});
    protocols.push_back({"amconv -n", Kind::NewFile, {single}, [](const TempFolder& folder) {
                             return Amconv({NATIVE_TEXT("-n"), folder.File(NATIVE_TEXT("R.AMB")),
                                            folder.File(NATIVE_TEXT("NEW.AMB"))}) == 0;
                         }});
    protocols.push_back({"amconv --restore", Kind::Restore, {single},
                         [](const TempFolder& folder) {
                             return Amconv({NATIVE_TEXT("--restore"), folder.File(NATIVE_TEXT("R.AMB"))}) == 0;
                         },
                         Start::ConvertedPairs});
    protocols.push_back({"amconv --verify", Kind::Verify, {single},
                         [](const TempFolder& folder) {
                             return Amconv({NATIVE_TEXT("--verify"), folder.File(NATIVE_TEXT("R.AMB"))}) == 0;
                         },
                         Start::ConvertedPairs});
    return protocols;
}

// Under the 32-bit Wine (ten times slower) one act per name, the whole product natively.
#ifdef _WIN32
const Act RaceActs[] = {Act::Remove};
#else
const Act RaceActs[] = {Act::Replace, Act::Remove, Act::Append};
#endif

std::string CallList(const std::vector<const char*>& calls, std::size_t from = 0)
{
    std::string text;
    for (std::size_t i = from; i < calls.size(); ++i)
        text += std::string(text.empty() ? "" : " ") + calls[i];
    return text;
}

TEST_P(EveryStep, EachCallFailedRacedAndKilledLeavesANamedStateThatRestoreMends)
{
    const Protocol protocol = Protocols()[GetParam()];
    bool succeeded = false;
    bool reached = false;

    // The clean run: what calls it makes, and that it succeeds.
    Prepare(protocol);
    std::vector<const char*> calls = Walk(protocol, StepPlan(), succeeded, reached);
    ASSERT_TRUE(succeeded) << protocol.name << " fails with nothing stopped";
    ASSERT_FALSE(calls.empty()) << protocol.name << " makes no call through the table";

    StepPlan base;
    std::size_t firstStep = 0;
    if (protocol.afterLateFailure) {
        // The latest step whose failure the run undoes: the steps after it are the undo's.
        for (std::size_t late = calls.size(); late-- > 0 && base.failFirstAt == static_cast<std::size_t>(-1);) {
            if (ReleasesOnly(calls[late]))
                continue;
            Prepare(protocol);
            StepPlan failing;
            failing.failFirstAt = late;
            WrapSystemCalls(failing);
            bool undone = false;
            try {
                protocol.run(folder);
            } catch (const EInOutError& error) {
                undone = !error.OriginalBackAs().empty();
            }
            const std::vector<const char*> undoCalls = UnwrapSystemCalls().calls;
            if (undone) {
                base.failFirstAt = late;
                calls = undoCalls;
                firstStep = late + 1;
            }
        }
        ASSERT_NE(base.failFirstAt, static_cast<std::size_t>(-1)) << "no failure of the run is undone";
    }
    std::cout << "[ steps    ] " << protocol.name << ": " << calls.size() - firstStep << " calls: "
              << CallList(calls, firstStep) << std::endl;

    std::vector<Case> cases;
    for (std::size_t at = firstStep; at < calls.size(); ++at) {
        cases.push_back({StepMode::Fail, at, std::nullopt});
        cases.push_back({StepMode::Kill, at, std::nullopt});
        // Another program's act on each name the folder can hold at a step: the reports, their backups and
        // a leftover or new file.
        for (std::size_t nameIndex = 0; nameIndex < 3 * protocol.reports.size() + 1; ++nameIndex)
            for (Act act : RaceActs)
                cases.push_back({StepMode::Race, at, act, nameIndex});
    }

    std::vector<std::string> faults;
    std::size_t walked = 0;
    for (const Case& c : cases) {
        Prepare(protocol);
        RaceRecord race;
        StepPlan plan = base;
        plan.mode = c.mode;
        plan.at = c.at;
        if (c.mode == StepMode::Race)
            plan.act = [&] {
                // Called from inside a system call: whatever fails here must not unwind through the run,
                // which would lose the handle the call just made. An act that cannot be done is no act.
                try {
                    PlayAnotherProgram(c, race, protocol.kind == Kind::Verify);
                } catch (const std::exception&) {
                    race.happened = false;
                }
            };
        const std::vector<const char*> made = Walk(protocol, plan, succeeded, reached);
        if (!WaitForAnotherProgram())
            race.happened = false;
        if (!reached || (c.mode == StepMode::Race && !race.happened))
            continue;
        ++walked;
        for (const std::string& fault : Judge(protocol, succeeded, race))
            faults.push_back(Describe(protocol, c, made, race) + ": " + fault);
    }
    std::cout << "[ steps    ] " << protocol.name << ": " << walked << " cases walked" << std::endl;
    EXPECT_TRUE(faults.empty()) << faults.size() << " cases end in a fault; the first:\n"
                                << [&] {
                                       std::string text;
                                       for (std::size_t i = 0; i < faults.size() && i < 15; ++i)
                                           text += faults[i] + "\n";
                                       return text;
                                   }();
}

std::string ProtocolName(const testing::TestParamInfo<int>& info)
{
    std::string name;
    for (char letter : std::string(Protocols()[info.param].name))
        if (std::isalnum(static_cast<unsigned char>(letter)))
            name += letter;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Protocols, EveryStep, testing::Range(0, static_cast<int>(Protocols().size())), ProtocolName);

}  // namespace
