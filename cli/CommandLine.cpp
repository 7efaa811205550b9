#include "CommandLine.h"

#include <algorithm>
#include <iterator>

namespace {

NativeString Quoted(const NativeString& text) { return NATIVE_TEXT("'") + text + NATIVE_TEXT("'"); }

}  // namespace

Command ParseCommandLine(const std::vector<NativeString>& arguments)
{
    Command command;
    // The modes other than converting in place, by their option; only one may be given.
    struct Mode {
        const NativeChar* option;
        Command::Action action;
    };
    const Mode modes[] = {
        {NATIVE_TEXT("--info"), Command::Action::Summarize},
        {NATIVE_TEXT("--new-file"), Command::Action::ConvertIntoNew},
        {NATIVE_TEXT("--verify"), Command::Action::Verify},
        {NATIVE_TEXT("--restore"), Command::Action::Restore},
    };
    const Mode* chosen = nullptr;
    bool optionsEnded = false;
    for (const NativeString& argument : arguments) {
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == NATIVE_TEXT('-');
        if (!isOption) {
            command.names.push_back(argument);
        } else if (argument == NATIVE_TEXT("--")) {
            optionsEnded = true;
        } else if (argument == NATIVE_TEXT("--help")) {
            return {Command::Action::ShowHelp, {}};
        } else if (argument == NATIVE_TEXT("--version")) {
            return {Command::Action::ShowVersion, {}};
        } else if (argument == NATIVE_TEXT("--force")) {
            command.force = true;
        } else if (argument == NATIVE_TEXT("--allow-chown")) {
            command.allowOwnerChange = true;
        } else {
            const NativeString option =
                argument == NATIVE_TEXT("-n") ? NativeString(NATIVE_TEXT("--new-file")) : argument;
            const Mode* mode = std::find_if(std::begin(modes), std::end(modes),
                                            [&option](const Mode& m) { return option == m.option; });
            if (mode == std::end(modes))
                throw UsageError(NATIVE_TEXT("unknown option ") + Quoted(argument));
            if (chosen != nullptr && chosen != mode)
                throw UsageError(NativeString(chosen->option) + NATIVE_TEXT(" and ") + mode->option +
                                 NATIVE_TEXT(" cannot be used together"));
            chosen = mode;
        }
    }
    command.action = chosen ? chosen->action : Command::Action::ConvertInPlace;
    if (command.force &&
        (command.action == Command::Action::Summarize || command.action == Command::Action::ConvertIntoNew))
        throw UsageError(NATIVE_TEXT("--force applies only to converting files in place, --verify and --restore"));
    if (command.names.empty())
        throw UsageError(NATIVE_TEXT("no file given"));
    if (command.action == Command::Action::ConvertIntoNew && command.names.size() % 2 != 0)
        throw UsageError(NATIVE_TEXT("--new-file takes names in pairs (IN OUT): ") + Quoted(command.names.back()) +
                         NATIVE_TEXT(" has no OUT"));
    return command;
}
