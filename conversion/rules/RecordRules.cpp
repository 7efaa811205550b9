#include "rules/RecordRules.h"

#include "base/PathSeparators.h"
#include "base/Utf8Characters.h"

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
            Char c = backup[at + i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<Char>(c - 'a' + 'A');
            isOld = isOld && c == static_cast<Char>(old[i]);
            backup[at + i] = static_cast<Char>(old[i]);
        }
        std::basic_string<Char> report = backup;
        report.erase(at, 4);
        if (isOld && BackupFileName(report) == backup)
            return path.substr(0, at) + path.substr(at + 4);
    }
    return std::basic_string<Char>();
}

// Only a to z change: a locale-dependent mapping could turn other letters into A, M or B. Four characters
// that take more than four units (bytes, UTF-16 units) hold one that is no ASCII, so they never match.
template <typename Char>
RecordLayout LayoutForLastFour(const std::basic_string<Char>& path)
{
    static const char endPaddedSuffix[] = ".AMB";
    const std::size_t lastFour = StartOfLastFourCharacters(path);
    if (lastFour == std::basic_string<Char>::npos || path.size() - lastFour != SplitFromEnd)
        return RecordLayout::Column195;
    for (std::size_t i = 0; i < SplitFromEnd; ++i) {
        Char c = path[lastFour + i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<Char>(c - 'a' + 'A');
        if (c != static_cast<Char>(endPaddedSuffix[i]))
            return RecordLayout::Column195;
    }
    return RecordLayout::EndPadded;
}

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

RecordLayout RecordLayoutFor(const std::wstring& path) { return LayoutForLastFour(path); }

RecordLayout RecordLayoutFor(const std::string& path) { return LayoutForLastFour(path); }

// Each blank lands after the columns of its range that the line holds, shifted by the blanks before it.
InsertedBlanks InsertedBlanksFor(unsigned long long length, RecordLayout layout)
{
    auto heldUpTo = [length](unsigned long long column) { return length < column ? length : column; };
    const unsigned long long runAfter = layout == RecordLayout::Column195 ? heldUpTo(RecordRanges::Range4End) : length;
    return {{heldUpTo(RecordRanges::Range1End), heldUpTo(RecordRanges::Range2End) + 1,
             heldUpTo(RecordRanges::Range3End) + 2},
            runAfter + RecordRanges::SingleBlanks};
}
