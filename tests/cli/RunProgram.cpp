/*
 * Starts a program, sends its standard output and standard error into stdout.capture and
 * stderr.capture in the work folder, waits for it to end, then reads both files back into a
 * ProgramResult. The files are read only after the wait, so they hold everything the program
 * wrote. On Windows, arguments are quoted into one command line and the child inherits the capture
 * handles through CreateProcessW. On POSIX, Spawn wires the streams and working folder through
 * posix_spawn file actions and hands over a pinned environment, and WaitFor turns the wait status
 * into an exit status. RunWithTerminalError and RunWithClosedOutput reuse Spawn but put standard
 * error on a pseudo-terminal, or standard output on a pipe that has no reader.
 */
#include "RunProgram.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared so PinnedEnvironment can walk this process's variables; posix_spawn receives an
// explicit envp instead.
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exactly as written, with no CRLF translation on Windows.
std::string ReadCapture(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

#ifdef _WIN32

namespace {

// One argument quoted so that the program's startup code reads it back unchanged.
std::wstring QuoteArgument(const std::wstring& argument)
{
    // An empty argument is still quoted: written bare, it would disappear from the command line
    // and shift every later argument.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    // Backslashes are held back, because how many to write depends on whether a quote follows
    // them. For the argument a\"b, the quote arrives with one backslash pending, so three are
    // written before it: "a\\\"b".
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count double before a quote, which itself is escaped.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

HANDLE CreateCapture(const fs::path& file)
{
    // The handle must be inheritable, and CreateProcessW below passes TRUE for inheritance;
    // CREATE_ALWAYS truncates the capture left by an earlier run.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot create " + file.u8string());
    }
    return handle;
}

// A program started here shares this process's console, and writes text redirected into a file in that
// console's output code page: UTF-8, so that tests read the same bytes in every session, unless a test sets
// another. A test program that Wine started from a shell without a terminal has a console of no use (no code
// page, AllocConsole refused) until it lets it go and makes one of its own.
void ShareAConsoleInUtf8()
{
    // The lambda runs once per process; its result is kept, so a failure throws again on every
    // later call.
    static const bool shared = [] {
        if (GetConsoleOutputCP() == 0) {
            FreeConsole();
            if (AllocConsole())
                ShowWindow(GetConsoleWindow(), SW_HIDE);
        }
        return SetConsoleOutputCP(CP_UTF8) != 0;
    }();
    if (!shared)
        throw std::runtime_error("RunProgram: no console whose output code page is UTF-8");
}

}  // namespace

ProgramResult RunProgram(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& workFolder,
                         const std::vector<std::string>& environment)
{
    // A non-empty environment is refused with an exception instead of being silently ignored.
    if (!environment.empty()) {
        throw std::runtime_error("RunProgram: Windows programs take the language of the Wine session");
    }
    ShareAConsoleInUtf8();
    std::wstring commandLine = QuoteArgument(program.wstring());
    for (const std::string& argument : arguments) {
        commandLine += L" " + QuoteArgument(fs::u8path(argument).wstring());
    }
    const fs::path outFile = workFolder / "stdout.capture";
    const fs::path errFile = workFolder / "stderr.capture";
    HANDLE out = CreateCapture(outFile);
    HANDLE err = CreateCapture(errFile);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    // The child gets no standard input.
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // lpCommandLine must be writable memory, hence &commandLine[0]; the explicit program path
    // means the first word is not used to search for the program.
    const BOOL started = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        workFolder.c_str(), &startup, &process);
    // The child holds its own inherited copies, so these handles are closed at once, even when the
    // start failed.
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        throw std::runtime_error("cannot start " + program.u8string() + ": error " + std::to_string(GetLastError()));
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    // If this call fails, exitStatus is 0, the value exitCode was initialised to.
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    ProgramResult result;
    result.exitStatus = static_cast<int>(exitCode);
    result.standardOutput = ReadCapture(outFile);
    result.standardError = ReadCapture(errFile);
    return result;
}

#else

namespace {

// This process's environment with the locale pinned (see RunProgram), then `extra`.
std::vector<std::string> PinnedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> variables;
    // Each entry is split at its first '='; the four locale variables are dropped so the caller's
    // language cannot change what the program prints.
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "LANGUAGE" && name != "LC_ALL" && name != "LC_MESSAGES" && name != "LANG")
            variables.push_back(entry);
    }
    bool setsLang = false;
    for (const std::string& entry : extra)
        setsLang = setsLang || entry.rfind("LANG=", 0) == 0;
    if (!setsLang)
        variables.push_back("LANG=C.UTF-8");
    variables.insert(variables.end(), extra.begin(), extra.end());
    return variables;
}

// Starts the program with standard output on `outputDescriptor` and standard error on `errorDescriptor`,
// each in a capture file when it is -1; returns its process id.
pid_t Spawn(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& workFolder,
            int outputDescriptor, int errorDescriptor, const std::vector<std::string>& environment = {})
{
    // argv points into the strings held by words, so words must stay alive until posix_spawn
    // returns; argv[0] is the program path itself.
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string outFile = (workFolder / "stdout.capture").string();
    const std::string errFile = (workFolder / "stderr.capture").string();
    // A negative descriptor means a capture file, opened in the child, truncated each run, with
    // mode 0644.
    if (outputDescriptor >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputDescriptor, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (errorDescriptor >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errorDescriptor, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
    std::vector<std::string> variables = PinnedEnvironment(environment);
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(&variable[0]);
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn reports failure through its return value rather than errno; the file actions are
    // destroyed before any throw.
    const int failure = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        throw std::runtime_error("cannot start " + program.string() + ": error " + std::to_string(failure));
    }
    return pid;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    // A wait cut short by a signal is retried. A child killed by SIGTERM (15) gives 128 + 15 =
    // 143.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ProgramResult RunProgram(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& workFolder,
                         const std::vector<std::string>& environment)
{
    ProgramResult result;
    result.exitStatus = WaitFor(Spawn(program, arguments, workFolder, -1, -1, environment));
    result.standardOutput = ReadCapture(workFolder / "stdout.capture");
    result.standardError = ReadCapture(workFolder / "stderr.capture");
    return result;
}

ProgramResult RunWithTerminalError(const fs::path& program, const std::vector<std::string>& arguments,
                                   const fs::path& workFolder, unsigned short columns)
{
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (terminal < 0) {
        close(master);
        throw std::runtime_error("cannot open the pseudo-terminal");
    }
    // With columns 0, no size is set, so the program finds none.
    if (columns > 0) {
        struct winsize size = {};
        size.ws_row = 24;
        size.ws_col = columns;
        ioctl(terminal, TIOCSWINSZ, &size);
    }
    // Only standard error goes to the terminal; standard output is still captured in its file.
    const pid_t pid = Spawn(program, arguments, workFolder, -1, terminal);
    // From here only the child holds the terminal: reading ends (EIO) once it has exited.
    close(terminal);

    ProgramResult result;
    char buffer[4096];
    for (;;) {
        // The terminal is drained while the child runs, so it cannot stall on a full terminal
        // buffer. A read of 0 or an error other than EINTR ends the loop.
        const ssize_t count = read(master, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        result.standardError.append(buffer, static_cast<std::size_t>(count));
    }
    close(master);
    // The wait comes only after draining, once the terminal has reported the child's end.
    result.exitStatus = WaitFor(pid);
    result.standardOutput = ReadCapture(workFolder / "stdout.capture");
    return result;
}

#endif

#ifndef _WIN32
ProgramResult RunWithClosedOutput(const fs::path& program, const std::vector<std::string>& arguments,
                                  const fs::path& workFolder)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        throw std::runtime_error("no pipe");
    }
    // With the read end closed before the start, the child never has a reader: its writes fail
    // with EPIPE, or SIGPIPE kills it, which gives 128 + 13 = 141 under the default action.
    close(pipeEnds[0]);  // nobody will ever read: every write fails as for `... | head -0`
    const pid_t pid = Spawn(program, arguments, workFolder, pipeEnds[1], -1);
    // The child keeps its own duplicate on standard output, so the parent's write end is no longer
    // needed.
    close(pipeEnds[1]);
    ProgramResult result;
    result.exitStatus = WaitFor(pid);
    result.standardError = ReadCapture(workFolder / "stderr.capture");
    return result;
}
#endif
