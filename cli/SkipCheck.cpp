#include "SkipCheck.h"

#include "Interruption.h"

#include "rules/RecordRules.h"
#include "run/ReportSummary.h"

namespace {

class NoProgress final : public ProgressSink {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void ProcessPendingEvents() override { ThrowIfInterrupted(); }
};

}  // namespace

std::optional<NativeString> ReasonToSkip(const NativeString& reportPath, RunBlocks& blocks)
{
    NoProgress progress;
    if (IsBackupFileName(reportPath))
        return NativeString(NATIVE_TEXT("a backup"));
    if (LooksConverted(SummarizeReportFile(reportPath, progress, blocks, SummaryExtent::UntilARecordIsNotConverted)))
        return NativeString(NATIVE_TEXT("looks converted already"));
    return std::nullopt;
}
