#include "HelpText.h"

#include "CommandLine.h"
#include "FileNames.h"
#include "Messages.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

using Role = OptionSpec::Role;

// Where an option's text begins in the list of options.
const std::size_t TextColumn = 18;

bool FitsMode(const OptionSpec& option, unsigned modeBit)
{
    return option.role == Role::Flag && (option.modes & modeBit) != 0;
}

// The flags of a mode in brackets; two that exclude each other share one pair: [--quiet|--json].
std::string FlagsOf(unsigned modeBit)
{
    std::string flags;
    for (const OptionSpec& option : Options()) {
        if (!FitsMode(option, modeBit))
            continue;
        if (option.excludes != nullptr) {
            const OptionSpec* excluded = nullptr;
            for (const OptionSpec& other : Options())
                if (other.name == std::string(option.excludes))
                    excluded = &other;
            if (excluded != nullptr && FitsMode(*excluded, modeBit))
                continue;  // shown with the option it excludes
        }
        std::string shown = option.name;
        for (const OptionSpec& other : Options()) {
            if (FitsMode(other, modeBit) && other.excludes != nullptr && option.name == std::string(other.excludes))
                shown += std::string("|") + other.name;
        }
        flags += " [" + shown + "]";
    }
    return flags;
}

// How many columns UTF-8 text takes: one for each character (accented letters take two bytes).
std::size_t Width(const std::string& text)
{
    std::size_t width = 0;
    for (const char c : text)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

// A usage line's operands ("IN OUT [IN OUT]...") with each name in the words the help's own texts use for
// it, so that a Hungarian help says FÁJL where its sentences do.
std::string NamedOperands(const std::string& operands)
{
    static const std::pair<const char*, MessageId> names[] = {{"FILE", MessageId::HelpOperandFile},
                                                             {"IN", MessageId::HelpOperandIn},
                                                             {"OUT", MessageId::HelpOperandOut}};
    std::string shown;
    for (std::size_t start = 0; start < operands.size();) {
        const bool isName = IsCapital(operands[start]);
        std::size_t end = start;
        while (end < operands.size() && IsCapital(operands[end]) == isName)
            ++end;
        std::string part = operands.substr(start, end - start);
        for (const auto& [english, id] : names) {
            if (isName && part == english)
                part = ToUtf8(Text(id));
        }
        shown += part;
        start = end;
    }
    return shown;
}

std::string UsageLines(const std::string& heading)
{
    const std::string indent(Width(heading) + 1, ' ');
    std::string lines =
        heading + " amconv" + FlagsOf(ModeBit(Command::Action::ConvertInPlace)) + " [--] " + NamedOperands(InPlaceOperands) + "\n";
    for (const OptionSpec& option : Options()) {
        if (option.role != Role::Mode)
            continue;
        lines += indent + "amconv " + (option.shortName ? option.shortName : option.name) +
                 FlagsOf(ModeBit(option.action)) + " [--] " + NamedOperands(option.operands) + "\n";
    }
    return lines;
}

std::string OptionList()
{
    std::string list;
    for (const OptionSpec& option : Options()) {
        std::string label = "  ";
        if (option.shortName != nullptr)
            label += std::string(option.shortName) + ", ";
        label += option.name;
        label.resize(std::max(label.size() + 1, TextColumn), ' ');
        const std::string text = ToUtf8(Text(option.help));
        list += label;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            if (start > 0)
                list += std::string(TextColumn, ' ');
            list += text.substr(start, end - start) + "\n";
            start = end == std::string::npos ? text.size() : end + 1;
        }
    }
    return list;
}

}  // namespace

NativeString HelpText()
{
    std::string help = UsageLines(ToUtf8(Text(MessageId::HelpUsage))) + ToUtf8(Text(MessageId::HelpIntroduction));
    if (ExpandsWildcards)
        help += ToUtf8(Text(MessageId::HelpWildcards));
    help +=
        "\n" + ToUtf8(Text(MessageId::HelpOptions)) + "\n" + OptionList() + "\n" + ToUtf8(Text(MessageId::HelpDetails));
    return FromUtf8(help);
}
