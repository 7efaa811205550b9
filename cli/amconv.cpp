// amconv: converts report files in place from the command line, one after the other.

#include "ConsoleText.h"
#include "ConvertFiles.h"
#include "ConvertReportFile.h"

#include <vector>

#ifndef _WIN32
#include <csignal>
#endif

namespace {

const int UsageErrorStatus = 2;

const char UsageText[] =
    "Usage: amconv [--] FILE...\n"
    "Converts outpatient report files (*.AM?) in place to the 2024 record layout.\n"
    "Each FILE is first renamed to its backup name (X.AMB becomes X_OLD.AMB); the converted\n"
    "report is then written under the file's own name. Files ending in .AMB get the eight new\n"
    "blanks at the end of every record, all others before column 195.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of options: every later argument is a file\n"
    "\n"
    "Exit status: 0 when every file was converted, 1 when any failed, 2 for a usage error.\n";

// Writes UTF-8 text given with "\n" line breaks, using this system's line break.
void WriteLines(StandardStream stream, const std::string& text)
{
    NativeString native;
    for (const NativeChar c : FromUtf8(text)) {
        if (c == NATIVE_TEXT('\n')) {
            native += LineBreak;
        } else {
            native += c;
        }
    }
    WriteText(stream, native);
}

int UsageError(const NativeString& problem)
{
    WriteText(StandardStream::Error, NATIVE_TEXT("amconv: ") + problem + LineBreak);
    WriteLines(StandardStream::Error, "Try 'amconv --help' for more information.\n");
    return UsageErrorStatus;
}

int RunAmconv(const std::vector<NativeString>& arguments)
{
    std::vector<NativeString> files;
    bool optionsEnded = false;
    for (const NativeString& argument : arguments) {
        // A lone "-" is an ordinary name, as in most tools.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == NATIVE_TEXT('-');
        if (!isOption) {
            files.push_back(argument);
        } else if (argument == NATIVE_TEXT("--")) {
            optionsEnded = true;
        } else if (argument == NATIVE_TEXT("--help")) {
            WriteLines(StandardStream::Output, UsageText);
            return 0;
        } else if (argument == NATIVE_TEXT("--version")) {
            WriteLines(StandardStream::Output, "amconv " AMCONV_VERSION "\n");
            return 0;
        } else {
            return UsageError(NATIVE_TEXT("unknown option '") + argument + NATIVE_TEXT("'"));
        }
    }
    if (files.empty()) {
        return UsageError(NATIVE_TEXT("no file given"));
    }
    return ConvertFiles(files, ConvertReportFile);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
#else
int main(int argc, char** argv)
#endif
{
#ifndef _WIN32
    // A reader that goes away (amconv ... | head -1) must not end the batch halfway: writes then fail with
    // EPIPE, which is reported, and every file is still converted.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    return RunAmconv(std::vector<NativeString>(argv + 1, argv + argc));
}
