#include "run/ConvertReportFile.h"

#include "pipeline/BufferedWriter.h"
#include "pipeline/ByteStreams.h"
#include "platform/FileLayer.h"
#include "base/InOutError.h"
#include "pipeline/LineReader.h"
#include "base/ProgressFigures.h"
#include "rules/RecordRules.h"
#include "run/ConverterChoice.h"
#include "run/RunBlocks.h"

namespace {

// Converts every line of the input into the output. Both stay open: the run's checks and its undo act on
// the very files it holds.
ConversionResult ConvertLines(InputFile& input, OutputFile& output, RecordLayout layout, ProgressSink& progress,
                              RunBlocks& blocks)
{
    const std::uint64_t size = input.Size();
    SinkFile<OutputFile> outputSink(output);
    BufferedWriter<ByteSink> writer = blocks.WriterTo<ByteSink>(outputSink);
    SourceFile<InputFile> inputSource(input);
    LineReader<ByteSource> reader = blocks.ReaderOf<ByteSource>(inputSource);
    ConvertLinesInAnsiCodePage(reader, writer, layout, progress);
    ConversionResult result;
    result.endMarkOffset = reader.EndMarkOffset();
    if (result.endMarkOffset)
        result.bytesAfterEndMark = size > *result.endMarkOffset ? size - *result.endMarkOffset - 1 : 0;
    // What follows an end mark is not converted, but counted all the same. Without an end mark the reader
    // has met the end of the file already.
    if (reader.StoppedAtEndMark())
        blocks.ReadRest(input);
    writer.Flush();
    return result;
}

// Converts an open input into a new file at outputPath, which gets the input's access rights; closes the
// output, and the input once nothing can fail any more. On POSIX nothing stops another program from writing
// a file that a run reads, or from removing or replacing the file it wrote, and a run that lost bytes must
// not pass: it fails with 100 when the input did not hold the bytes its size promised, with 32 when the
// input may have been written while it was open or the output's name no longer names it. When it fails,
// the output is removed again while its name still names it; `outputLeft` says when it could not be.
ConversionResult ConvertInto(InputFile& input, const NativeString& outputPath, RecordLayout layout,
                             ProgressSink& progress, RunBlocks& blocks, bool ownerMayChange, bool& outputLeft)
{
    outputLeft = false;
    const std::uint64_t size = input.Size();
    progress.SetMaximum(ProgressMaximumFor(size));
    OutputFile output(outputPath, input, ownerMayChange);
    try {
        const ConversionResult result = ConvertLines(input, output, layout, progress, blocks);
        if (input.BytesRead() != size)
            throw EInOutError(ReadBeyondEndCode);
        input.CheckUnchanged();
        output.CheckStillNamed();
        output.Close();
        input.Close();
        return result;
    } catch (...) {
        outputLeft = !output.Discard();
        throw;
    }
}

// Undoes the run's rename after a failure: once the converted file is gone, the backup goes back under the
// report's name, through the handle that holds it and never over another file. The failure, when it is a
// file error, says where the original is then.
void PutOriginalBack(InputFile& input, const NativeString& reportPath, const NativeString& backupPath, bool outputLeft,
                     EInOutError* failure)
{
    int undoFailure = AlreadyExistsCode;  // the converted file still holds the name
    if (!outputLeft) {
        try {
            input.RenameNoReplace(reportPath);
            undoFailure = 0;
        } catch (const EInOutError& error) {
            undoFailure = error.Code();
        } catch (...) {
            undoFailure = NotEnoughMemoryCode;
        }
    }
    if (failure == nullptr)
        return;
    if (undoFailure == 0) {
        failure->SetOriginalBackAs(reportPath);
        return;
    }
    failure->SetOriginalKeptAs(backupPath);
    failure->SetUndoFailure(undoFailure, outputLeft ? reportPath : NativeString());
}

}  // namespace

ConversionResult ConvertReportFile(const NativeString& reportPath, ProgressSink& progress)
{
    RunBlocks blocks;
    return ConvertReportFile(reportPath, progress, blocks);
}

// All or nothing: after a failure past the rename, whatever it was (an interruption that the progress
// sink raises too), the run puts the report back as it found it before the failure goes on.
ConversionResult ConvertReportFile(const NativeString& reportPath, ProgressSink& progress, RunBlocks& blocks,
                                   const ConvertOptions& options)
{
    CheckPathLength(reportPath);
    InputFile input(reportPath);
    // Converted, the report would belong to whoever runs this, and its owner could lose it.
    if (!options.allowOwnerChange && !input.OwnerCanBeKept())
        throw EInOutError(InvalidOwnerCode, reportPath);
    const NativeString backupPath = BackupFileName(reportPath);
    input.RenameNoReplace(backupPath);
    bool outputLeft = false;
    try {
        // A write just before the rename fails the run before anything is written.
        input.CheckUnchanged();
        return ConvertInto(input, reportPath, RecordLayoutFor(backupPath), progress, blocks, options.allowOwnerChange,
                           outputLeft);
    } catch (EInOutError& error) {
        PutOriginalBack(input, reportPath, backupPath, outputLeft, &error);
        throw;
    } catch (...) {
        PutOriginalBack(input, reportPath, backupPath, outputLeft, nullptr);
        throw;
    }
}

ConversionResult ConvertIntoNewFile(const NativeString& inputPath, const NativeString& outputPath,
                                    ProgressSink& progress, RunBlocks& blocks)
{
    CheckPathLength(inputPath);
    CheckPathLength(outputPath);
    InputFile input(inputPath);
    bool outputLeft = false;
    return ConvertInto(input, outputPath, RecordLayoutFor(inputPath), progress, blocks, true, outputLeft);
}
