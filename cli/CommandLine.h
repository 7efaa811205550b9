#ifndef JAROKONV_COMMAND_LINE_H
#define JAROKONV_COMMAND_LINE_H

#include "base/NativeString.h"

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
    bool force = false;             // --force: convert backups and files that look converted; --verify and --restore
                                    // take a backup as a report (one the window converted again)
    bool allowOwnerChange = false;  // --allow-chown: convert in place even where the owner cannot be kept
};

// A command line amconv cannot run; Problem() is the text that follows "amconv: ".
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const NativeString& problem) : std::runtime_error("usage error"), problem_(problem) {}
    const NativeString& Problem() const { return problem_; }

private:
    NativeString problem_;
};

// Options may stand anywhere before "--"; after it every argument is a name. A lone "-" is a name.
// --help and --version win as soon as they are met. Throws UsageError.
Command ParseCommandLine(const std::vector<NativeString>& arguments);

#endif
