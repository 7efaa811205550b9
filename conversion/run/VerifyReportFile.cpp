#include "run/VerifyReportFile.h"

#include "pipeline/BufferedWriter.h"
#include "platform/FileLayer.h"
#include "base/InOutError.h"
#include "pipeline/LineReader.h"
#include "pipeline/StoppableSource.h"
#include "base/ProgressFigures.h"
#include "run/ConverterChoice.h"

namespace {

// Counts what the original yields, to find whether it held what its size promised.
class CountedSource final : public ByteSource {
public:
    explicit CountedSource(ByteSource& source) : source_(source) {}
    std::size_t Read(char* buffer, std::size_t capacity) override
    {
        const std::size_t count = source_.Read(buffer, capacity);
        bytesRead_ += count;
        return count;
    }
    std::uint64_t BytesRead() const { return bytesRead_; }

private:
    ByteSource& source_;
    std::uint64_t bytesRead_ = 0;
};

}  // namespace

ComparisonResult CompareWithConversion(ByteSource& original, std::uint64_t originalSize, ByteSource& converted,
                                       RecordLayout layout, ProgressSink& progress, RunBlocks& blocks,
                                       ConvertedFileComparison::Extent extent)
{
    progress.SetMaximum(ProgressMaximumFor(originalSize));
    ConvertedFileComparison comparison(converted, RunBlocks::Size, extent);
    BufferedWriter<ByteSink> writer = blocks.WriterTo<ByteSink>(comparison);
    CountedSource counted(original);
    StoppableSource stoppable(counted, progress);
    LineReader<ByteSource> reader = blocks.ReaderOf<ByteSource>(stoppable);
    try {
        ConvertLinesInAnsiCodePage(reader, writer, layout, progress);
        writer.Flush();
        comparison.Finish();
    } catch (const ConvertedFileComparison::Differs&) {
        return comparison.Result();
    }
    // What follows an end mark is not converted, but counted all the same.
    if (reader.StoppedAtEndMark())
        blocks.ReadRest(stoppable);
    if (counted.BytesRead() != originalSize)
        throw EInOutError(ReadBeyondEndCode);
    return comparison.Result();
}

ComparisonResult VerifyReportFile(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks)
{
    CheckPathLength(reportPath);
    RefuseDeviceName(reportPath);
    InputFile converted(reportPath);
    return CompareOpenReportWithBackup(converted, reportPath, progress, blocks);
}

ComparisonResult CompareOpenReportWithBackup(InputFile& converted, const NativeString& reportPath,
                                             ProgressSink& progress, RunBlocks& blocks, MatchingPair pair)
{
    const NativeString backupPath = BackupFileName(reportPath);
    InputFile original(backupPath, converted);
    SourceFile<InputFile> convertedSource(converted);
    SourceFile<InputFile> originalSource(original);
    const ComparisonResult result =
        CompareWithConversion(originalSource, original.Size(), convertedSource, RecordLayoutFor(backupPath), progress,
                              blocks, ConvertedFileComparison::Extent::WholeConversion);
    // A match is only as good as the two files were while they were read.
    converted.CheckUnchanged();
    original.CheckUnchanged();
    if (result.matches && pair == MatchingPair::PutOnStableStorage) {
        converted.Flush();
        original.Flush();
        converted.FlushFolder();
    }
    return result;
}

namespace {

// The other way round: the backup at reportPath's backup name compared with the whole conversion of the
// report, open already and read from its start. What a restore stopped between its swap of the two names and
// its removal leaves: the original back under the report's name, its conversion (or a beginning of it) under
// the backup's. Changes nothing.
ComparisonResult CompareBackupWithReportsConversion(InputFile& report, const NativeString& reportPath,
                                                    ProgressSink& progress, RunBlocks& blocks)
{
    const NativeString backupPath = BackupFileName(reportPath);
    InputFile backup(backupPath, report);
    SourceFile<InputFile> reportSource(report);
    SourceFile<InputFile> backupSource(backup);
    const ComparisonResult result =
        CompareWithConversion(reportSource, report.Size(), backupSource, RecordLayoutFor(backupPath), progress, blocks,
                              ConvertedFileComparison::Extent::WholeConversion);
    report.CheckUnchanged();
    backup.CheckUnchanged();
    return result;
}

}  // namespace

BackupComparison CompareWithBackup(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks)
{
    CheckPathLength(reportPath);
    RefuseDeviceName(reportPath);
    BackupComparison comparison;
    if (!NameIsTaken(BackupFileName(reportPath)))
        return comparison;
    if (!NameIsTaken(reportPath)) {
        comparison.state = BackupState::ReportMissing;
        return comparison;
    }
    InputFile report(reportPath);
    return CompareOpenReportBothWays(report, reportPath, progress, blocks);
}

BackupComparison CompareOpenReportBothWays(InputFile& report, const NativeString& reportPath, ProgressSink& progress,
                                           RunBlocks& blocks, MatchingPair pair)
{
    BackupComparison comparison;
    comparison.result = CompareOpenReportWithBackup(report, reportPath, progress, blocks, pair);
    comparison.state = comparison.result.matches      ? BackupState::Matches
                       : comparison.result.incomplete ? BackupState::Incomplete
                                                      : BackupState::Differs;
    if (comparison.state != BackupState::Differs)
        return comparison;
    // Only a pair that is no conversion the usual way round is looked at the other way: a header alone is
    // its own conversion both ways.
    report.Rewind();
    const ComparisonResult otherWay = CompareBackupWithReportsConversion(report, reportPath, progress, blocks);
    if (otherWay.matches || otherWay.incomplete) {
        comparison.state = BackupState::Swapped;
        comparison.result = otherWay;
    }
    return comparison;
}
