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

std::optional<Language> RequestedLanguage(const std::vector<NativeString>& arguments)
{
    std::optional<Language> requested;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const NativeString& argument = arguments[i];
        if (argument == NATIVE_TEXT("--"))
            break;
        if (StartsWith(argument, LanguagePrefix))
            requested = LanguageNamed(argument.substr(sizeof LanguagePrefix - 1));
        else if (argument == FromUtf8(LanguageOption) && i + 1 < arguments.size())
            requested = LanguageNamed(arguments[++i]);
    }
    return requested;
}

Command ParseCommandLine(const std::vector<NativeString>& arguments)
{
    Command command;
    const OptionSpec* chosenMode = nullptr;
    std::vector<const OptionSpec*> flags;  // as given, to check against the mode once it is known
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const NativeString& argument = arguments[i];
        if (optionsEnded || !IsOption(argument)) {
            command.names.push_back(argument);
            continue;
        }
        const OptionSpec* option = OptionNamed(argument);
        if (option == nullptr)
            throw UsageError(Text(MessageId::UnknownOption, {{"option", PrintableName(argument)}}));
        switch (option->role) {
        case Role::EndOfOptions:
            optionsEnded = true;
            break;
        case Role::Help:
            return CommandOnly(Action::ShowHelp);
        case Role::Version:
            return CommandOnly(Action::ShowVersion);
        case Role::Language: {
            const bool valueApart = argument == FromUtf8(LanguageOption);
            if (valueApart && i + 1 == arguments.size())
                throw UsageError(Text(MessageId::BadLanguage, {{"value", NativeString()}}));
            const NativeString value = valueApart ? arguments[++i] : argument.substr(sizeof LanguagePrefix - 1);
            command.language = LanguageNamed(value);
            if (!command.language)
                throw UsageError(Text(MessageId::BadLanguage, {{"value", PrintableName(value)}}));
            break;
        }
        case Role::Mode:
            if (chosenMode != nullptr && chosenMode != option)
                throw UsageError(CannotCombine(*chosenMode, *option));
            chosenMode = option;
            break;
        case Role::Flag:
            command.*(option->flag) = true;
            flags.push_back(option);
            break;
        }
    }
    command.action = chosenMode ? chosenMode->action : Action::ConvertInPlace;
    for (const OptionSpec* flag : flags) {
        // Every mode but converting in place has an option; a flag that does not fit the mode names it.
        if ((flag->modes & ModeBit(command.action)) == 0)
            throw UsageError(CannotCombine(*flag, *chosenMode));
        if (flag->excludes != nullptr) {
            for (const OptionSpec* other : flags) {
                if (other->name == std::string(flag->excludes))
                    throw UsageError(CannotCombine(*other, *flag));
            }
        }
    }
    if (command.names.empty())
        throw UsageError(Text(MessageId::NoFileGiven));
    if (command.action == Action::ConvertIntoNew && command.names.size() % 2 != 0)
        throw UsageError(Text(MessageId::UnpairedName, {{"name", PrintableName(command.names.back())}}));
    return command;
}
