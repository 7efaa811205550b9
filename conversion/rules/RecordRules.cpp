#include "rules/RecordRules.h"

#include "base/AsciiLetters.h"
#include "base/PathSeparators.h"
#include "base/Utf8Characters.h"

#include <iterator>
#include <string>

namespace {

const std::size_t SplitFromEnd = 4;  // "_OLD" goes before the last four characters

// Where the last four characters begin, or npos when there are fewer than four. A character is never
// split: in UTF-8 one starts at every byte that is not a continuation byte; in UTF-16 a low
// surrogate that follows a high one belongs to it (a character outside the 16-bit range).
std::size_t StartOfLastFourCharacters(const std::string& text)
{
    std::size_t characters = 0;
    for (std::size_t i = text.size(); i > 0; --i) {
        if (StartsUtf8Character(text[i - 1]) && ++characters == SplitFromEnd)
            return i - 1;
    }
    return std::string::npos;
}

std::size_t StartOfLastFourCharacters(const std::wstring& text)
{
    auto isHigh = [](wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    auto isLow = [](wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    std::size_t characters = 0;
    for (std::size_t i = text.size(); i > 0; --i) {
        if (isLow(text[i - 1]) && i > 1 && isHigh(text[i - 2]))
            --i;
        if (++characters == SplitFromEnd)
            return i - 1;
    }
    return std::wstring::npos;
}

// "_OLD" goes before the last four characters, starting at `lastFour` (npos when there are fewer), but never
// in front of a folder: when those characters hold a separator it goes before the file name, so that a
// short name keeps its backup in its own folder.
template <typename Char>
std::basic_string<Char> InsertOld(const std::basic_string<Char>& path, std::size_t lastFour)
{
    static const Char old[] = {'_', 'O', 'L', 'D', 0};
    std::size_t splitAt = lastFour == std::basic_string<Char>::npos ? 0 : lastFour;
    const std::size_t lastSeparator = LastSeparator(path);
    if (lastSeparator != std::basic_string<Char>::npos && lastSeparator >= splitAt)
        splitAt = lastSeparator + 1;
    std::basic_string<Char> result = path.substr(0, splitAt);
    result += old;
    result.append(path, splitAt, std::basic_string<Char>::npos);
    return result;
}

// The report path whose backup name `path` is, or nothing when it is none: "_OLD" (in any letter case: the
// names come from case-blind file systems too) where BackupFileName puts it, before the last four characters
// (starting at `lastFour`) or before a short file name. The round trip through BackupFileName decides.
template <typename Char>
std::basic_string<Char> ReportNameOf(const std::basic_string<Char>& path, std::size_t lastFour)
{
    static const char old[] = "_OLD";
    const std::size_t lastSeparator = LastSeparator(path);
    const std::size_t fileNameStart = lastSeparator == std::basic_string<Char>::npos ? 0 : lastSeparator + 1;
    const std::size_t candidates[] = {
        lastFour == std::basic_string<Char>::npos || lastFour < 4 ? std::basic_string<Char>::npos : lastFour - 4,
        fileNameStart};
    for (const std::size_t at : candidates) {
        if (at == std::basic_string<Char>::npos || at + 4 > path.size())
            continue;
        std::basic_string<Char> backup = path;
        bool isOld = true;
        for (std::size_t i = 0; i < 4; ++i) {
            isOld = isOld && AsciiUpper(backup[at + i]) == static_cast<Char>(old[i]);
            backup[at + i] = static_cast<Char>(old[i]);
        }
        std::basic_string<Char> report = backup;
        report.erase(at, 4);
        if (isOld && BackupFileName(report) == backup)
            return path.substr(0, at) + path.substr(at + 4);
    }
    return std::basic_string<Char>();
}

// A suffix is ASCII: the name's last characters match only when they are those ASCII characters, in any case.
template <typename Char>
bool NameEndsIn(const std::basic_string<Char>& path, const char* suffix)
{
    const std::size_t suffixLength = std::char_traits<char>::length(suffix);
    if (path.size() < suffixLength)
        return false;
    const std::size_t start = path.size() - suffixLength;
    for (std::size_t i = 0; i < suffixLength; ++i) {
        if (AsciiUpper(path[start + i]) != static_cast<Char>(suffix[i]))
            return false;
    }
    return true;
}

template <typename Char>
const RecordLayout& LayoutByName(const std::basic_string<Char>& path)
{
    const RecordLayout* layout = std::begin(RecordLayouts);
    while (!NameEndsIn(path, layout->nameSuffix))
        ++layout;  // the last row's suffix "" ends every name
    return *layout;
}

template <typename Char>
std::optional<std::basic_string<Char>> AfterExtensionStart(const std::basic_string<Char>& path)
{
    const std::basic_string<Char> name = NameAfterLastSeparator(path);
    const std::size_t dot = name.rfind(static_cast<Char>('.'));
    const std::size_t end = dot + std::char_traits<char>::length(ReportExtensionStart);
    if (dot == std::basic_string<Char>::npos || end > name.size() || !NameEndsIn(name.substr(0, end), ReportExtensionStart))
        return std::nullopt;
    return name.substr(end);
}

// What every row of RecordLayouts must hold to: the build stops on a row that breaks one.

constexpr bool SameText(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr bool EndsWith(const char* text, const char* suffix)
{
    const std::size_t textLength = std::char_traits<char>::length(text);
    const std::size_t suffixLength = std::char_traits<char>::length(suffix);
    return suffixLength <= textLength && SameText(text + textLength - suffixLength, suffix);
}

// Only the last row matches every name, so that every name has a layout and every row can be chosen.
constexpr bool LastRowAloneMatchesEveryName()
{
    const std::size_t rows = std::size(RecordLayouts);
    for (std::size_t i = 0; i < rows; ++i)
        if ((*RecordLayouts[i].nameSuffix == '\0') != (i == rows - 1))
            return false;
    return true;
}

// A name is matched after its a-z became A-Z: a suffix with a small letter, or beyond ASCII, never matches.
constexpr bool SuffixesAreAsciiCapitals()
{
    for (const RecordLayout& layout : RecordLayouts)
        for (const char* c = layout.nameSuffix; *c != '\0'; ++c)
            if (*c < 0x20 || *c > 0x7E || (*c >= 'a' && *c <= 'z'))
                return false;
    return true;
}

// A layout is chosen among report names: a suffix is ReportExtensionStart and one character.
constexpr bool SuffixesAreReportEndings()
{
    const std::size_t start = std::char_traits<char>::length(ReportExtensionStart);
    for (const RecordLayout& layout : RecordLayouts) {
        const char* suffix = layout.nameSuffix;
        if (*suffix == '\0')
            continue;
        if (std::char_traits<char>::length(suffix) != start + 1 ||
            std::char_traits<char>::compare(suffix, ReportExtensionStart, start) != 0)
            return false;
    }
    return true;
}

// Whether `clash(later, earlier)` holds for any two rows.
template <typename Clash>
constexpr bool AnyTwoRows(Clash clash)
{
    const std::size_t rows = std::size(RecordLayouts);
    for (std::size_t later = 0; later < rows; ++later)
        for (std::size_t earlier = 0; earlier < later; ++earlier)
            if (clash(RecordLayouts[later], RecordLayouts[earlier]))
                return true;
    return false;
}

// A row whose suffix ends in an earlier row's suffix would never be chosen.
constexpr bool NoRowIsHiddenByAnEarlierOne()
{
    return !AnyTwoRows([](const RecordLayout& later, const RecordLayout& earlier) {
        return EndsWith(later.nameSuffix, earlier.nameSuffix);
    });
}

// The rewrite places the single blanks first: a run has at least one column of range 4 before it.
constexpr bool EveryRunFollowsTheSingleBlanks()
{
    for (const RecordLayout& layout : RecordLayouts)
        if (layout.ColumnsBeforeRun() <= RecordRanges::Range3End)
            return false;
    return true;
}

// Users and scripts tell layouts apart by their words and JSON names alone.
constexpr bool NamesAndWordsAreDistinct()
{
    return !AnyTwoRows([](const RecordLayout& a, const RecordLayout& b) {
        return SameText(a.name, b.name) || SameText(a.description, b.description) || SameText(a.jsonName, b.jsonName);
    });
}

static_assert(LastRowAloneMatchesEveryName(), "the last layout, and only it, has the suffix \"\"");
static_assert(SuffixesAreAsciiCapitals(), "a name suffix is written in ASCII capitals");
static_assert(SuffixesAreReportEndings(), "a name suffix is \".AM\" and one more character");
static_assert(NoRowIsHiddenByAnEarlierOne(), "an earlier layout's suffix takes every name of a later one");
static_assert(EveryRunFollowsTheSingleBlanks(), "a run goes before column 25 or a later one");
static_assert(NamesAndWordsAreDistinct(), "each layout has a name, words and a JSON name of its own");

}  // namespace

std::wstring BackupFileName(const std::wstring& reportPath)
{
    return InsertOld(reportPath, StartOfLastFourCharacters(reportPath));
}

std::string BackupFileName(const std::string& reportPath)
{
    return InsertOld(reportPath, StartOfLastFourCharacters(reportPath));
}

bool IsBackupFileName(const std::wstring& path) { return !ReportFileNameOf(path).empty(); }

bool IsBackupFileName(const std::string& path) { return !ReportFileNameOf(path).empty(); }

std::wstring ReportFileNameOf(const std::wstring& path) { return ReportNameOf(path, StartOfLastFourCharacters(path)); }

std::string ReportFileNameOf(const std::string& path) { return ReportNameOf(path, StartOfLastFourCharacters(path)); }

std::optional<std::wstring> AfterReportExtensionStart(const std::wstring& path) { return AfterExtensionStart(path); }

std::optional<std::string> AfterReportExtensionStart(const std::string& path) { return AfterExtensionStart(path); }

const RecordLayout& RecordLayoutFor(const std::wstring& path) { return LayoutByName(path); }

const RecordLayout& RecordLayoutFor(const std::string& path) { return LayoutByName(path); }

// Each blank lands after the columns of its range that the line holds, shifted by the blanks before it.
InsertedBlanks InsertedBlanksFor(unsigned long long length, const RecordLayout& layout)
{
    auto heldUpTo = [length](unsigned long long column) { return length < column ? length : column; };
    return {{heldUpTo(RecordRanges::Range1End), heldUpTo(RecordRanges::Range2End) + 1,
             heldUpTo(RecordRanges::Range3End) + 2},
            heldUpTo(layout.ColumnsBeforeRun()) + RecordRanges::SingleBlanks};
}
