#include "CommandLine.h"

#include "PrintableName.h"

#include <algorithm>

namespace {

using Action = Command::Action;
using Role = OptionSpec::Role;

const unsigned AllModes = ModeBit(Action::ConvertInPlace) | ModeBit(Action::Summarize) |
                          ModeBit(Action::ConvertIntoNew) | ModeBit(Action::Verify) | ModeBit(Action::Restore);

const char LanguagePrefix[] = "--lang=";
const char LanguageOption[] = "--lang";  // its value the next argument, as getopt takes it

Command CommandOnly(Action action)
{
    Command command;
    command.action = action;
    return command;
}

OptionSpec Mode(const char* name, const char* shortName, MessageId help, Action action, const char* operands)
{
    return {name, shortName, Role::Mode, help, action, operands, nullptr, 0, nullptr};
}

OptionSpec Flag(const char* name, MessageId help, bool Command::*flag, unsigned modes, const char* excludes = nullptr,
                const char* shortName = nullptr)
{
    return {name, shortName, Role::Flag, help, Action::ConvertInPlace, nullptr, flag, modes, excludes};
}

OptionSpec Other(const char* name, Role role, MessageId help, const char* shortName = nullptr)
{
    return {name, shortName, role, help, Action::ConvertInPlace, nullptr, nullptr, AllModes, nullptr};
}

std::optional<Language> LanguageNamed(const NativeString& value)
{
    if (value == NATIVE_TEXT("hu"))
        return Language::Hungarian;
    if (value == NATIVE_TEXT("en"))
        return Language::English;
    return std::nullopt;
}

bool StartsWith(const NativeString& text, const char* prefix)
{
    const NativeString start = FromUtf8(prefix);
    return text.compare(0, start.size(), start) == 0;
}

const OptionSpec* OptionNamed(const NativeString& argument)
{
    const std::vector<OptionSpec>& options = Options();
    const auto found = std::find_if(options.begin(), options.end(), [&argument](const OptionSpec& option) {
        if (option.role == Role::Language)
            return StartsWith(argument, LanguagePrefix) || argument == FromUtf8(LanguageOption);
        return argument == FromUtf8(option.name) ||
               (option.shortName != nullptr && argument == FromUtf8(option.shortName));
    });
    return found == options.end() ? nullptr : &*found;
}

bool IsOption(const NativeString& argument) { return argument.size() > 1 && argument[0] == NATIVE_TEXT('-'); }

NativeString CannotCombine(const OptionSpec& first, const OptionSpec& second)
{
    return Text(MessageId::CannotCombine, {{"first", FromUtf8(first.name)}, {"second", FromUtf8(second.name)}});
}

}  // namespace

const char InPlaceOperands[] = "FILE...";

const std::vector<OptionSpec>& Options()
{
    const unsigned inPlace = ModeBit(Action::ConvertInPlace);
    static const std::vector<OptionSpec> options = {
        // With --verify and --restore, --force takes a backup as a report (one the window converted again).
        Flag("--force", MessageId::OptionForce, &Command::force,
             inPlace | ModeBit(Action::Verify) | ModeBit(Action::Restore)),
        Flag("--allow-chown", MessageId::OptionAllowChown, &Command::allowOwnerChange, inPlace),
        // Every mode follows a link only when asked, and then to the file it points to, where it lives.
        Flag("--follow-symlinks", MessageId::OptionFollowSymlinks, &Command::followLinks, AllModes),
        Flag("--quiet", MessageId::OptionQuiet, &Command::quiet, AllModes & ~ModeBit(Action::Summarize), nullptr, "-q"),
        Flag("--json", MessageId::OptionJson, &Command::json, AllModes, "--quiet"),
        Other("--lang=hu|en", Role::Language, MessageId::OptionLanguage),
        Mode("--info", nullptr, MessageId::OptionInfo, Action::Summarize, "FILE..."),
        Mode("--new-file", "-n", MessageId::OptionNewFile, Action::ConvertIntoNew, "IN OUT [IN OUT]..."),
        Mode("--verify", nullptr, MessageId::OptionVerify, Action::Verify, "FILE..."),
        Mode("--restore", nullptr, MessageId::OptionRestore, Action::Restore, "FILE..."),
        Other("--help", Role::Help, MessageId::OptionHelp, "-h"),
        Other("--version", Role::Version, MessageId::OptionVersion, "-V"),
        Other("--", Role::EndOfOptions, MessageId::OptionEnd),
    };
    return options;
}

ReadCommandLine ReadArguments(const std::vector<NativeString>& arguments)
{
    ReadCommandLine read;
    Command& command = read.command;
    // The first problem, or --help or --version, decides; the rest is read for --lang alone, so that the
    // problem is worded in the language asked for wherever it stands.
    bool decided = false;
    const auto fail = [&read, &decided](std::function<NativeString()> problem) {
        read.problem = std::move(problem);
        decided = true;
    };
    const OptionSpec* chosenMode = nullptr;
    std::vector<const OptionSpec*> flags;  // as given, to check against the mode once it is known
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const NativeString& argument = arguments[i];
        if (optionsEnded || !IsOption(argument)) {
            if (!decided)
                command.names.push_back(argument);
            continue;
        }
        const OptionSpec* option = OptionNamed(argument);
        if (option == nullptr) {
            if (!decided)
                fail([argument] { return Text(MessageId::UnknownOption, {{"option", PrintableName(argument)}}); });
            continue;
        }
        switch (option->role) {
        case Role::EndOfOptions:
            optionsEnded = true;
            break;
        case Role::Help:
        case Role::Version:
            if (!decided) {
                command = CommandOnly(option->role == Role::Help ? Action::ShowHelp : Action::ShowVersion);
                decided = true;
            }
            break;
        case Role::Language: {
            const bool valueApart = argument == FromUtf8(LanguageOption);
            if (valueApart && i + 1 == arguments.size()) {
                if (!decided)
                    fail([] { return Text(MessageId::BadLanguage, {{"value", NativeString()}}); });
                break;
            }
            const NativeString value = valueApart ? arguments[++i] : argument.substr(sizeof LanguagePrefix - 1);
            read.language = LanguageNamed(value);
            if (!decided) {
                command.language = read.language;
                if (!read.language)
                    fail([value] { return Text(MessageId::BadLanguage, {{"value", PrintableName(value)}}); });
            }
            break;
        }
        case Role::Mode:
            if (!decided && chosenMode != nullptr && chosenMode != option)
                fail([chosenMode, option] { return CannotCombine(*chosenMode, *option); });
            else if (!decided)
                chosenMode = option;
            break;
        case Role::Flag:
            if (!decided) {
                command.*(option->flag) = true;
                flags.push_back(option);
            }
            break;
        }
    }
    if (decided)
        return read;
    command.action = chosenMode ? chosenMode->action : Action::ConvertInPlace;
    for (const OptionSpec* flag : flags) {
        // Every mode but converting in place has an option; a flag that does not fit the mode names it.
        if ((flag->modes & ModeBit(command.action)) == 0) {
            read.problem = [flag, chosenMode] { return CannotCombine(*flag, *chosenMode); };
            return read;
        }
        if (flag->excludes != nullptr) {
            for (const OptionSpec* other : flags) {
                if (other->name == std::string(flag->excludes)) {
                    read.problem = [other, flag] { return CannotCombine(*other, *flag); };
                    return read;
                }
            }
        }
    }
    if (command.names.empty())
        read.problem = [] { return Text(MessageId::NoFileGiven); };
    else if (command.action == Action::ConvertIntoNew && command.names.size() % 2 != 0)
        read.problem = [name = command.names.back()] {
            return Text(MessageId::UnpairedName, {{"name", PrintableName(name)}});
        };
    return read;
}

Command ParseCommandLine(const std::vector<NativeString>& arguments)
{
    const ReadCommandLine read = ReadArguments(arguments);
    if (read.problem)
        throw UsageError(read.problem());
    return read.command;
}
