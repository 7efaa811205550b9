#include "SkipCheck.h"

#include "NativeCharacters.h"
#include "base/PathSeparators.h"
#include "rules/RecordRules.h"
#include "run/ReportSummary.h"

namespace {

class NoProgress final : public ProgressSink {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void ProcessPendingEvents() override {}
};

bool IsLetter(NativeChar c, char upper) { return c == NativeChar(upper) || c == NativeChar(upper - 'A' + 'a'); }

}  // namespace

bool HasReportName(const NativeString& path)
{
    const NativeString name = NameAfterLastSeparator(path);
    const std::size_t dot = name.rfind(NATIVE_TEXT('.'));
    if (dot == NativeString::npos || name.size() < dot + 4 || !IsLetter(name[dot + 1], 'A') ||
        !IsLetter(name[dot + 2], 'M'))
        return false;
    unsigned code = 0;
    return CharacterAt(name, dot + 3, code) == name.size() - (dot + 3);
}

std::optional<SkipReason> ReasonToSkip(const NativeString& reportPath, RunBlocks& blocks)
{
    NoProgress progress;
    if (!HasReportName(reportPath))
        return SkipReason::NotAReportName;
    if (IsBackupFileName(reportPath))
        return SkipReason::Backup;
    if (LooksConverted(SummarizeReportFile(reportPath, progress, blocks, SummaryExtent::UntilARecordIsNotConverted)))
        return SkipReason::LooksConverted;
    return std::nullopt;
}
