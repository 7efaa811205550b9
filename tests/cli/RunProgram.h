#ifndef JAROKONV_TESTS_RUN_PROGRAM_H
#define JAROKONV_TESTS_RUN_PROGRAM_H

#include <filesystem>
#include <string>
#include <vector>

// What a finished program left behind: its exit status and the raw bytes of its two output streams.
struct ProgramResult {
    int exitStatus = -1;
    std::string standardOutput;
    std::string standardError;
};

// Runs `program` with UTF-8 `arguments` in `workFolder` and waits for it. Its output streams go to files
// (no pipe can fill up and stall it); they are left in workFolder as stdout.capture and stderr.capture.
// On POSIX the program gets this process's environment without its locale variables (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), then LANG=C.UTF-8 unless `environment` sets LANG, then `environment` ("NAME=value"
// each), so that no caller's locale changes what it prints. On Windows `environment` must be empty: the language is the
// Wine session's; the program shares this process's console, whose output code page is UTF-8 unless the
// test set another (SetConsoleOutputCP), so its redirected text is UTF-8 too.
ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workFolder, const std::vector<std::string>& environment = {});

#ifndef _WIN32
// The same, but standard error is a terminal; standardError holds everything drawn on that terminal.
// With `columns` above 0 the terminal says it is that wide; otherwise it tells no size.
ProgramResult RunWithTerminalError(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& workFolder, unsigned short columns = 0);

// The same, but standard output is a pipe that nobody reads (its reading end is closed before the start).
// A program killed by a signal has an exit status of 128 + the signal's number.
ProgramResult RunWithClosedOutput(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& workFolder);
#endif

#endif
