#include "run/ConvertReportFile.h"

#include "pipeline/BufferedWriter.h"
#include "pipeline/ByteStreams.h"
#include "platform/FileLayer.h"
#include "base/InOutError.h"
#include "pipeline/LineReader.h"
#include "pipeline/StoppableSource.h"
#include "base/ProgressFigures.h"
#include "rules/RecordRules.h"
#include "run/ConverterChoice.h"
#include "run/FlushGroup.h"
#include "run/HeldConversion.h"
#include "run/RunBlocks.h"

#include <memory>

namespace {

// Converts every line of the input into the output. Both stay open: the run's checks and its undo act on
// the very files it holds.
ConversionResult ConvertLines(InputFile& input, OutputFile& output, RecordLayout layout, ProgressSink& progress,
                              RunBlocks& blocks)
{
    const std::uint64_t size = input.Size();
    SinkFile<OutputFile> outputSink(output);
    BufferedWriter<ByteSink> writer = blocks.WriterTo<ByteSink>(outputSink);
    SourceFile<InputFile> inputFile(input);
    StoppableSource inputSource(inputFile, progress);
    LineReader<ByteSource> reader = blocks.ReaderOf<ByteSource>(inputSource);
    ConvertLinesInAnsiCodePage(reader, writer, layout, progress);
    ConversionResult result;
    result.endMarkOffset = reader.EndMarkOffset();
    if (result.endMarkOffset)
        result.bytesAfterEndMark = size > *result.endMarkOffset ? size - *result.endMarkOffset - 1 : 0;
    // What follows an end mark is not converted, but counted all the same. Without an end mark the reader
    // has met the end of the file already.
    if (reader.StoppedAtEndMark())
        blocks.ReadRest(inputSource);
    writer.Flush();
    return result;
}

// Converts the held original into a new file at outputPath, whose owner and rights `owner` decides. On
// POSIX nothing stops another program from writing a file that a run reads, or from removing or replacing
// the file it wrote, and a run that lost bytes must not pass: it fails with 100 when the original did not
// hold the bytes its size promised, with 32 when it may have been written while it was open or the new
// file's name no longer names it. Then the run is done once the new file and its folder are on stable
// storage and both files are closed; with `flushLater` the batch's group takes both over for that. A new
// file written under a temporary name takes its own only once it is whole and written out.
ConversionResult ConvertInto(HeldConversion& held, const NativeString& outputPath, RecordLayout layout,
                             ProgressSink& progress, RunBlocks& blocks, NewFileOwner owner, NewFileName naming,
                             FlushGroup* flushLater)
{
    InputFile& input = held.Original();
    const std::uint64_t size = input.Size();
    progress.SetMaximum(ProgressMaximumFor(size));
    held.SetConverted(std::make_unique<OutputFile>(outputPath, input, owner, naming));
    OutputFile& output = *held.Converted();
    const ConversionResult result = ConvertLines(input, output, layout, progress, blocks);
    if (input.BytesRead() != size)
        throw EInOutError(ReadBeyondEndCode);
    // The new file's status is taken while its lease still keeps writers out, as what the look at both files
    // before the run is done (HeldConversion::Close) compares with; that look also finds a write to the
    // original since its rename.
    output.CheckStillNamed();
    output.CheckNotWrittenByOthers();
    if (flushLater) {
        // The group's flush then makes the data and the name stable together.
        if (naming == NewFileName::TemporaryUntilPlaced) {
            output.WriteOut();
            output.MoveIntoPlace();
        } else {
            output.StartWriteOut();
        }
        flushLater->Add(std::move(held));
    } else {
        output.Flush();
        output.MoveIntoPlace();
        output.FlushFolder();
        held.Close();
    }
    return result;
}

// Runs `conversion` on `held`; any failure undoes it before it goes on, the error (when it is a file error)
// saying where the original is then.
template <typename Conversion>
ConversionResult UndoneOnFailure(HeldConversion& held, Conversion conversion)
{
    try {
        return conversion();
    } catch (EInOutError& error) {
        held.Undo(&error);
        throw;
    } catch (...) {
        held.Undo(nullptr);
        throw;
    }
}

// Opens a run's original. A batch's group may hold that very file open for writing, converted by this
// batch and waiting for its flush (a name given twice, a new file converted on): the group is flushed
// then, and the file opened again.
std::unique_ptr<InputFile> OpenOriginal(const NativeString& path, FlushGroup* flushLater, LinkAtName links)
{
    try {
        return std::make_unique<InputFile>(path, links);
    } catch (const EInOutError& error) {
        if (error.Code() != SharingViolationCode || flushLater == nullptr || flushLater->Size() == 0)
            throw;
    }
    flushLater->Flush();
    return std::make_unique<InputFile>(path, links);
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
    RefuseDeviceName(reportPath);
    // A link is looked at once, by the open: what is checked below and what is converted is the file held.
    std::unique_ptr<InputFile> input = OpenOriginal(reportPath, options.flushLater,
                                                    options.followLinks ? LinkAtName::Follow : LinkAtName::Refuse);
    // The run works where the file lives and under its own name: the backup name and the layout come from
    // it, never from a link's name or a short 8.3 name, and a link's target is never moved into the link's
    // folder.
    const FileLocation location = input->Location();
    const NativeString filePath = location.reachedThroughLink ? location.fullPath : location.ownPath;
    CheckPathLength(filePath);
    if (options.leaveAloneForReasons) {
        ConversionResult leftAlone;
        leftAlone.leftAloneFor =
            ReasonToSkipOpenReport(*input, filePath, location.reachedThroughLink, progress, blocks);
        if (leftAlone.leftAloneFor)
            return leftAlone;
        input->Rewind();
    }
    // Converted, the report would belong to whoever runs this, and its owner could lose it.
    if (!options.allowOwnerChange && !input->OwnerCanBeKept())
        throw EInOutError(InvalidOwnerCode, filePath);
    const NativeString backupPath = BackupFileName(filePath);
    // The original's bytes are on disk before its name changes, so that the backup outlives a power cut; in
    // a batch the group's flush makes them stable with the converted files.
    if (options.flushLater)
        input->WriteOut();
    else
        input->Flush();
    input->RenameNoReplace(backupPath);
    HeldConversion held(std::move(input), filePath);
    ConversionResult result = UndoneOnFailure(held, [&] {
        // A write just before the rename fails the run before anything is written.
        held.Original().CheckUnchanged();
        const NewFileOwner owner =
            options.allowOwnerChange ? NewFileOwner::OriginalWherePossible : NewFileOwner::Original;
        return ConvertInto(held, filePath, RecordLayoutFor(backupPath), progress, blocks, owner, NewFileName::Own,
                           options.flushLater);
    });
    result.convertedPath = filePath;
    return result;
}

ConversionResult ConvertIntoNewFile(const NativeString& inputPath, const NativeString& outputPath,
                                    ProgressSink& progress, RunBlocks& blocks, FlushGroup* flushLater,
                                    LinkAtName links)
{
    CheckPathLength(inputPath);
    RefuseDeviceName(inputPath);
    CheckPathLength(outputPath);
    RefuseDeviceName(outputPath);
    HeldConversion held(OpenOriginal(inputPath, flushLater, links), NativeString());
    return UndoneOnFailure(held, [&] {
        return ConvertInto(held, outputPath, RecordLayoutFor(inputPath), progress, blocks, NewFileOwner::Runner,
                           NewFileName::TemporaryUntilPlaced, flushLater);
    });
}
