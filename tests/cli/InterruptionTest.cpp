// amconv stopped from outside at every point of a run: a signal it can handle leaves the folder whole, the
// original untouched or the conversion complete; one it cannot (SIGKILL) leaves a state that a re-run
// names and --restore mends.

#include "ReferenceConversion.h"
#include "RunProgram.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Starts amconv in `folder` with `arguments`, its standard output and error on the descriptors given.
pid_t StartAmconvOn(const std::vector<std::string>& arguments, const std::string& folder, int output, int error)
{
    const pid_t child = fork();
    if (child == 0) {
        if (error < 0 || output < 0 || chdir(folder.c_str()) != 0 || dup2(error, 2) < 0 || dup2(output, 1) < 0)
            _exit(254);
        std::vector<char*> argv{const_cast<char*>(AMCONV_PATH)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(AMCONV_PATH, argv.data());
        _exit(255);
    }
    return child;
}

// Starts amconv in `folder` with `arguments`. Its standard error goes to `errorFile`, its standard output to
// `outputFile` (both outside the folder), or nowhere.
pid_t StartAmconv(const std::vector<std::string>& arguments, const std::string& folder, const std::string& errorFile,
                  const std::string& outputFile)
{
    const int error = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t child = StartAmconvOn(arguments, folder, output, error);
    close(error);
    close(output);
    return child;
}

// Waits for amconv to end. A program ended by a signal has an exit status of 128 + its number, as a shell
// gives it.
ProgramResult WaitForAmconv(pid_t child, const std::string& errorFile, const std::string& outputFile)
{
    int status = 0;
    waitpid(child, &status, 0);
    ProgramResult result;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.standardError = ReadBytes(errorFile);
    if (outputFile != "/dev/null")
        result.standardOutput = ReadBytes(outputFile);
    return result;
}

// Runs amconv (see StartAmconv), sends it `signal` after `delay`, and waits for it.
ProgramResult RunAndSignal(const std::vector<std::string>& arguments, const std::string& folder,
                           const std::string& errorFile, int signal, Clock::duration delay,
                           const std::string& outputFile = "/dev/null")
{
    const pid_t child = StartAmconv(arguments, folder, errorFile, outputFile);
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < delay) {
        // a busy wait: sleeping would round short delays up to the scheduler's tick
    }
    if (signal != 0)
        kill(child, signal);
    return WaitForAmconv(child, errorFile, outputFile);
}

// A report of some tens of MB, so that a run lasts long enough to be hit at many points.
std::string LargeReport()
{
    std::string report;
    for (int line = 1; line <= 8; ++line)
        report += "header " + std::to_string(line) + "\r\n";
    const std::string record = std::string(120, '7') + std::string(134, 'x') + "\r\n";
    while (report.size() < 24u * 1024 * 1024)
        report += record;
    return report;
}

// A folder of reports, and beside it a file for amconv's standard error.
struct Workspace {
    TempFolder folder;
    std::string reports = folder.File("reports");
    std::string errorFile = folder.File("stderr.capture");
    std::string outputFile = folder.File("stdout.capture");
    std::string report = reports + "/R.AMB";
    std::string backup = reports + "/R_OLD.AMB";
    Workspace() { CreateFolder(reports); }
};

Clock::duration TimeOfOneRun(const Workspace& space, const std::string& report)
{
    WriteBytes(space.report, report);
    const Clock::time_point start = Clock::now();
    const ProgramResult result = RunAndSignal({"R.AMB"}, space.reports, space.errorFile, 0, Clock::duration());
    const Clock::duration took = Clock::now() - start;
    EXPECT_EQ(result.exitStatus, 0);
    unlink(space.report.c_str());
    unlink(space.backup.c_str());
    return took;
}

// A large report, its conversion, and how long an uninterrupted run of it takes here.
class Interruption : public testing::Test {
protected:
    Workspace space;
    const std::string report = LargeReport();
    const std::string converted = ReferenceConversion(report, RecordLayout::EndPadded);
    const Clock::duration runTime = TimeOfOneRun(space, report);
};

TEST_F(Interruption, ASignalAtAnyPointLeavesTheOriginalUntouchedOrTheConversionComplete)
{
    const int steps = 24;
    int undone = 0;
    for (int step = 0; step < steps; ++step) {
        const int signal = step % 2 == 0 ? SIGTERM : SIGINT;
        const std::string name = signal == SIGTERM ? "SIGTERM" : "SIGINT";
        SCOPED_TRACE(name + " at step " + std::to_string(step));
        WriteBytes(space.report, report);

        // From the start to a little past the end of an uninterrupted run.
        const ProgramResult result =
            RunAndSignal({"R.AMB"}, space.reports, space.errorFile, signal, runTime * step / (steps - 4));

        const bool isConverted = FileExists(space.backup);
        EXPECT_EQ(FolderContents(space.reports).size(), isConverted ? 2u : 1u);
        if (isConverted) {
            EXPECT_TRUE(ReadBytes(space.report) == converted) << "the conversion is not complete";
            EXPECT_TRUE(ReadBytes(space.backup) == report);
            EXPECT_TRUE(result.exitStatus == 0 || result.exitStatus == 128 + signal) << result.exitStatus;
            unlink(space.backup.c_str());
        } else {
            EXPECT_TRUE(ReadBytes(space.report) == report) << "the original is not back as it was";
            EXPECT_EQ(result.exitStatus, 128 + signal);
            if (result.standardError.find("The original is back as R.AMB.") != std::string::npos) {
                EXPECT_EQ(result.standardError,
                          "amconv: R.AMB: interrupted by " + name + ". The original is back as R.AMB.\n");
                ++undone;
            }
        }
    }
    EXPECT_GT(undone, 0) << "no signal came while the conversion ran";
}

// The line for the file a signal stopped is in the user's language, and with --json it is a JSON line that
// says what stopped the run, the exit status and where the original is.
TEST_F(Interruption, TheStoppedFilesLineIsInTheUsersLanguageAndInJson)
{
    const struct {
        std::vector<std::string> arguments;
        std::string expectedOutput;
        std::string expectedError;
        std::string undoneMark;  // what only the line of a file whose conversion was undone holds
    } runs[] = {
        {{"--lang=hu", "R.AMB"},
         "",
         "amconv: R.AMB: megszakítva (SIGTERM). Az eredeti visszakerült a helyére: R.AMB.\n",
         "visszakerült"},
        {{"--json", "R.AMB"},
         R"({"mode":"convert","file":"R.AMB","outcome":"interrupted","code":1223,"message":)"
         R"("interrupted by SIGTERM.","interrupted_by":"SIGTERM","exit_status":143,"original_back_as":"R.AMB"})"
         "\n"
         R"({"mode":"convert","outcome":"counts","code":0,"files":1,"interrupted":1,"exit_status":143})"
         "\n",
         "",
         "original_back_as"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.arguments.front());
        bool stoppedInTheMiddle = false;
        // Points inside the run, until one falls while the conversion is under way.
        for (int step = 1; step < 16 && !stoppedInTheMiddle; ++step) {
            WriteBytes(space.report, report);
            const ProgramResult result = RunAndSignal(run.arguments, space.reports, space.errorFile, SIGTERM,
                                                      runTime * step / 16, space.outputFile);
            unlink(space.backup.c_str());
            if (result.exitStatus != 128 + SIGTERM || ReadBytes(space.report) != report)
                continue;
            stoppedInTheMiddle =
                (result.standardError + result.standardOutput).find(run.undoneMark) != std::string::npos;
            if (stoppedInTheMiddle) {
                EXPECT_EQ(result.standardOutput, run.expectedOutput);
                EXPECT_EQ(result.standardError, run.expectedError);
            }
        }
        EXPECT_TRUE(stoppedInTheMiddle) << "no signal came while the conversion ran";
    }
}

// SIGKILL cannot be handled: whatever it leaves, a re-run exits with 0 only over a whole pair (or after it
// converted the untouched original), and --restore brings the original back byte for byte.
TEST_F(Interruption, AfterSigkillAtAnyPointARerunNamesWhatIsLeftAndRestoreMendsIt)
{
    const int steps = 16;
    int mended = 0;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("SIGKILL at step " + std::to_string(step));
        WriteBytes(space.report, report);
        RunAndSignal({"R.AMB"}, space.reports, space.errorFile, SIGKILL, runTime * step / (steps - 2));

        const ProgramResult rerun = RunAndSignal({"R.AMB"}, space.reports, space.errorFile, 0, Clock::duration());
        if (rerun.exitStatus == 0) {
            EXPECT_TRUE(ReadBytes(space.report) == converted) << "a re-run passed over an incomplete conversion";
            EXPECT_TRUE(ReadBytes(space.backup) == report);
        } else {
            EXPECT_EQ(rerun.exitStatus, 1);
            EXPECT_NE(rerun.standardError.find("run `amconv --restore R.AMB`"), std::string::npos)
                << rerun.standardError;
            ++mended;
        }
        const ProgramResult restore =
            RunAndSignal({"--restore", "R.AMB"}, space.reports, space.errorFile, 0, Clock::duration());
        EXPECT_EQ(restore.exitStatus, 0) << restore.standardError;
        EXPECT_TRUE(ReadBytes(space.report) == report) << "the original did not come back";
        EXPECT_FALSE(FileExists(space.backup));
    }
    EXPECT_GT(mended, 0) << "no SIGKILL came while the conversion ran";
}

// A batch holds the lines of its converted files until their group is flushed. A signal while the group
// waits (here while a large report is converted after small ones) has the waiting files flushed first:
// each is then either on the disk and reported done, or, when its flush fails, undone and reported so; the
// file in progress is undone. None is left converted but unreported.
TEST(InterruptedBatch, FilesWaitingForTheirFlushAreFlushedAndReportedOrUndone)
{
    Workspace space;
    std::string small;
    for (int line = 1; line <= 8; ++line)
        small += "header " + std::to_string(line) + "\r\n";
    for (int record = 0; record < 10; ++record)
        small += std::string(120, '7') + std::string(134, 'x') + "\r\n";
    const std::vector<std::string> smallNames = {"A.AMB", "B.AMB", "C.AMB", "D.AMB"};
    for (const std::string& name : smallNames)
        WriteBytes(space.reports + "/" + name, small);
    const std::string large = LargeReport();
    WriteBytes(space.reports + "/Z.AMB", large);

    // C.AMB's first flush is its original's write-out before the rename; the second, its converted file's.
    setenv("LD_PRELOAD", FAIL_FSYNC_PATH, 1);
    setenv("JAROKONV_TEST_FAIL_FSYNC", "C.AMB:2", 1);
    const pid_t child = StartAmconv({"--lang=en", "A.AMB", "B.AMB", "C.AMB", "D.AMB", "Z.AMB"}, space.reports,
                                    space.errorFile, space.outputFile);
    unsetenv("JAROKONV_TEST_FAIL_FSYNC");
    unsetenv("LD_PRELOAD");
    // Z.AMB's backup name is taken once its conversion began, the small ones waiting for their flush.
    while (!FileExists(space.reports + "/Z_OLD.AMB") && waitpid(child, nullptr, WNOHANG) == 0)
        usleep(200);
    kill(child, SIGTERM);
    const ProgramResult result = WaitForAmconv(child, space.errorFile, space.outputFile);

    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    const std::string lostWrite =
        "I/O error 1117. The disk or drive could not be read or written: check it, or "
        "copy the files to another disk.";
    EXPECT_EQ(result.standardOutput, "Converted: A.AMB\nConverted: B.AMB\nConverted: D.AMB\n");
    for (const char* name : {"A", "B", "D"}) {
        EXPECT_TRUE(ReadBytes(space.reports + "/" + name + ".AMB") ==
                    ReferenceConversion(small, RecordLayout::EndPadded))
            << name;
        EXPECT_TRUE(ReadBytes(space.reports + "/" + name + "_OLD.AMB") == small) << name;
    }
    EXPECT_TRUE(ReadBytes(space.reports + "/C.AMB") == small);
    EXPECT_FALSE(FileExists(space.reports + "/C_OLD.AMB"));
    EXPECT_TRUE(ReadBytes(space.reports + "/Z.AMB") == large);
    EXPECT_FALSE(FileExists(space.reports + "/Z_OLD.AMB"));
    EXPECT_EQ(result.standardError, "amconv: C.AMB: " + lostWrite +
                                        " The original is back as C.AMB.\n"
                                        "amconv: Z.AMB: interrupted by SIGTERM. The original is back as Z.AMB.\n");
}

// A report of one line of about 3 MiB after its header: a dozen of the blocks a run reads.
std::string OneLineReport()
{
    std::string report;
    for (int line = 1; line <= 8; ++line)
        report += "header " + std::to_string(line) + "\r\n";
    return report + std::string(3u * 1024 * 1024, '7') + "\r\n";
}

// A signal that comes while one long line is read stops the run before its next block, in every mode that
// reads a report: a report of one huge record does not keep a stopped run going to the line's end. The
// stand-in sends SIGTERM as the named file's second block is read and fails any read of it after that.
TEST(InterruptedLine, ASignalInsideOneLongLineStopsEveryModeBeforeTheNextBlock)
{
    const std::string report = OneLineReport();
    const std::string converted = ReferenceConversion(report, RecordLayout::EndPadded);
    const struct {
        const char* mode;
        std::vector<std::string> arguments;
        bool converted;  // R.AMB holds the conversion and R_OLD.AMB the report; otherwise R.AMB is the report
        const char* signalledFile;
        std::string stoppedLine;  // a run that read on would name an I/O error instead
    } runs[] = {
        {"in place", {"R.AMB"}, false, "R_OLD.AMB", "R.AMB: interrupted by SIGTERM. The original is back as R.AMB."},
        {"-n", {"-n", "R.AMB", "N.AMB"}, false, "R.AMB", "R.AMB -> N.AMB: interrupted by SIGTERM."},
        {"--info", {"--info", "R.AMB"}, false, "R.AMB", "R.AMB: interrupted by SIGTERM."},
        {"--verify", {"--verify", "R.AMB"}, true, "R_OLD.AMB", "R.AMB: interrupted by SIGTERM."},
        {"--restore", {"--restore", "R.AMB"}, true, "R_OLD.AMB", "R.AMB: interrupted by SIGTERM."},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.mode);
        Workspace space;
        WriteBytes(space.report, run.converted ? converted : report);
        if (run.converted)
            WriteBytes(space.backup, report);
        const std::vector<std::string> before = FolderContents(space.reports);

        setenv("LD_PRELOAD", SIGNAL_AT_READ_PATH, 1);
        setenv("JAROKONV_TEST_SIGNAL_AT_READ", (std::string(run.signalledFile) + ":2").c_str(), 1);
        const pid_t child = StartAmconv(run.arguments, space.reports, space.errorFile, space.outputFile);
        unsetenv("JAROKONV_TEST_SIGNAL_AT_READ");
        unsetenv("LD_PRELOAD");
        const ProgramResult result = WaitForAmconv(child, space.errorFile, space.outputFile);

        EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
        EXPECT_EQ(result.standardError, "amconv: " + run.stoppedLine + "\n");
        EXPECT_EQ(FolderContents(space.reports), before);
        EXPECT_TRUE(ReadBytes(space.report) == (run.converted ? converted : report)) << "R.AMB is not as it was";
        if (run.converted)
            EXPECT_TRUE(ReadBytes(space.backup) == report) << "R_OLD.AMB is not as it was";
    }
}

// Waits for amconv to end, at most `limit`; one that is still running then is killed, and its exit status is
// 128 + SIGKILL. A liveness limit, not a measure of speed.
ProgramResult WaitForAmconvAtMost(pid_t child, Clock::duration limit, const std::string& errorFile,
                                  const std::string& outputFile)
{
    const Clock::time_point start = Clock::now();
    for (;;) {
        siginfo_t ended = {};
        if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0 ||
            Clock::now() - start >= limit)
            break;
        usleep(10000);
    }
    kill(child, SIGKILL);  // nothing, once it has ended by itself
    return WaitForAmconv(child, errorFile, outputFile);
}

// Waits until `path` exists, at most a few seconds: the signal then comes late in the run, but comes anyway.
void WaitForFile(const std::string& path)
{
    const Clock::time_point start = Clock::now();
    while (!FileExists(path) && Clock::now() - start < std::chrono::seconds(5))
        usleep(1000);
}

// Waits until amconv sleeps (waits for something outside it, here only for a reader), at most a few seconds.
void WaitUntilAsleep(pid_t child)
{
    const std::string statusFile = "/proc/" + std::to_string(child) + "/stat";
    const auto isAsleep = [&] {
        std::ifstream status(statusFile);
        std::string line;
        std::getline(status, line);
        const std::size_t afterName = line.rfind(") ");
        return afterName != std::string::npos && line.compare(afterName + 2, 1, "S") == 0;
    };
    const Clock::time_point start = Clock::now();
    while (!isAsleep() && Clock::now() - start < std::chrono::seconds(10))
        usleep(1000);
}

// Standard output a pipe that nobody reads and that is full already (`amconv --json ... | sleep 20`): a
// signal that comes while amconv waits to write ends the run all the same, the lines it cannot write lost
// (with --json the interruption's own too), and no line claims that every file is still processed. Each
// file is left whole: converted with its backup, or untouched.
TEST(InterruptedOutput, ASignalEndsARunWhoseOutputPipeNobodyReads)
{
    Workspace space;
    const std::string report = OneLineReport();
    for (const char* name : {"A.AMB", "B.AMB"})
        WriteBytes(space.reports + "/" + name, report);
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK), 0);
    const std::string filler(4096, 'x');
    while (write(pipeEnds[1], filler.data(), filler.size()) > 0) {
    }
    ASSERT_EQ(fcntl(pipeEnds[1], F_SETFL, 0), 0);
    const int error = open(space.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    const pid_t child = StartAmconvOn({"--json", "A.AMB", "B.AMB"}, space.reports, pipeEnds[1], error);
    close(error);
    close(pipeEnds[1]);
    WaitForFile(space.reports + "/B_OLD.AMB");
    WaitUntilAsleep(child);
    kill(child, SIGTERM);
    const ProgramResult result = WaitForAmconvAtMost(child, std::chrono::seconds(20), space.errorFile, "/dev/null");
    close(pipeEnds[0]);

    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    EXPECT_EQ(result.standardError, "");
    const std::string converted = ReferenceConversion(report, RecordLayout::EndPadded);
    for (const std::string name : {"A", "B"}) {
        const std::string backup = space.reports + "/" + name + "_OLD.AMB";
        const bool isConverted = FileExists(backup);
        EXPECT_TRUE(ReadBytes(space.reports + "/" + name + ".AMB") == (isConverted ? converted : report)) << name;
        if (isConverted)
            EXPECT_TRUE(ReadBytes(backup) == report) << name;
    }
}

// Standard error a terminal stopped with Ctrl+S, where the progress bar is drawn: the first redraw waits
// right after the rename. A signal then undoes the run and ends it.
TEST(InterruptedOutput, ASignalUndoesARunWhoseProgressWaitsForAStoppedTerminal)
{
    Workspace space;
    const std::string report = OneLineReport();
    WriteBytes(space.report, report);
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int screen = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(screen, 0);
    ASSERT_EQ(tcflow(screen, TCOOFF), 0);
    const int output = open(space.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    const pid_t child = StartAmconvOn({"R.AMB"}, space.reports, output, screen);
    close(output);
    WaitForFile(space.backup);
    kill(child, SIGTERM);
    const ProgramResult result = WaitForAmconvAtMost(child, std::chrono::seconds(20), "/dev/null", space.outputFile);
    close(screen);
    close(terminal);

    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    EXPECT_TRUE(ReadBytes(space.report) == report) << "the original is not back as it was";
    EXPECT_FALSE(FileExists(space.backup));
    EXPECT_EQ(FolderContents(space.reports).size(), 1u);
}

}  // namespace
