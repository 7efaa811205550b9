#ifndef JAROKONV_COMMAND_LINE_H
#define JAROKONV_COMMAND_LINE_H

#include "Messages.h"
#include "base/NativeString.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// What amconv was asked to do.
struct Command {
    enum class Action {
        ConvertInPlace,  // amconv FILE...
        Summarize,       // amconv --info FILE...
        ConvertIntoNew,  // amconv -n IN OUT [IN OUT]...: `names` holds the pairs in order
        Verify,          // amconv --verify FILE...
        Restore,         // amconv --restore FILE...
        ShowHelp,
        ShowVersion,
    };
    Action action = Action::ConvertInPlace;
    std::vector<NativeString> names;
    bool force = false;             // --force: convert backups, converted files and other names; --verify and --restore
                                    // take a backup as a report (one the window converted again)
    bool allowOwnerChange = false;  // --allow-chown: convert in place even where the owner cannot be kept
    bool followLinks = false;       // --follow-symlinks: a link stands for its target, where it lives
    bool quiet = false;             // --quiet: only failures and warnings
    bool json = false;              // --json: one JSON object per file instead of the lines for people
    std::optional<Language> language;  // --lang
};

// One option amconv knows. The table of them (Options) is the only place options are defined: parsing,
// --help and the rules of which options go together all read it.
struct OptionSpec {
    enum class Role {
        Mode,      // chooses the action; two modes never go together
        Flag,      // sets a Command member, for the modes in `modes`
        Language,  // --lang=hu|en, or --lang hu|en: any mode
        Help,      // wins as soon as it is met
        Version,   // the same
        EndOfOptions,
    };
    const char* name;       // "--force"
    const char* shortName;  // "-n", or nullptr
    Role role;
    MessageId help;          // its line in --help
    Command::Action action;  // Mode: the action it chooses
    const char* operands;    // Mode: what follows it in the usage line
    bool Command::*flag;     // Flag: the member it sets
    unsigned modes;          // Flag: the actions it goes with, as ModeBit()s
    const char* excludes;    // Flag: another flag it never goes with, or nullptr
};

constexpr unsigned ModeBit(Command::Action action) { return 1u << static_cast<unsigned>(action); }

// Every option, in the order --help lists them.
const std::vector<OptionSpec>& Options();

// What FILE operands converting in place (the mode without an option) takes, as the usage line shows it.
extern const char InPlaceOperands[];

// A command line amconv cannot run; Problem() is the text that follows "amconv: ".
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const NativeString& problem) : std::runtime_error("usage error"), problem_(problem) {}
    const NativeString& Problem() const { return problem_; }

private:
    NativeString problem_;
};

// A command line as read once: the command, the language the last --lang asks for (nothing when --lang is
// not given or its value is not one amconv speaks), and, when it cannot run, what is wrong with it.
struct ReadCommandLine {
    Command command;
    std::optional<Language> language;
    // The text that follows "amconv: ", in the language in use when it is called: worded once the language
    // is chosen, so that a problem anywhere on the line is told in the language asked for anywhere on it.
    std::function<NativeString()> problem;
};

// Options may stand anywhere before "--"; after it every argument is a name. A lone "-" is a name.
// --help and --version win as soon as they are met, as does the first problem.
ReadCommandLine ReadArguments(const std::vector<NativeString>& arguments);

// The same, for a command line that must run: throws UsageError, with a text in the language in use.
Command ParseCommandLine(const std::vector<NativeString>& arguments);

#endif
