#include "ConvertReportFile.h"

#include "BufferedWriter.h"
#include "ByteLineConverter.h"
#include "CopyLines.h"
#include "FileLayer.h"
#include "InOutError.h"
#include "LineReader.h"
#include "ProgressFigures.h"
#include "RecordRules.h"

#include <memory>

#ifdef _WIN32
#include "AnsiCodePage.h"
#include "MultiByteLineConverter.h"
#endif

namespace {

// Large blocks keep the number of system calls small; they are allocated once per run, on the heap,
// because a run may start another run from within ProcessPendingEvents.
const std::size_t BlockSize = 256 * 1024;

void ConvertLines(InputFile& input, char* block, BufferedWriter<OutputFile>& output, RecordLayout layout,
                  ProgressSink& progress)
{
    LineReader<InputFile> reader(input, block, BlockSize);
#ifdef _WIN32
    if (!IsSingleByteCodePage(StartupAnsiCodePage())) {
        MultiByteLineConverter<BufferedWriter<OutputFile>> converter(StartupAnsiCodePage(), output, layout);
        CopyLines(reader, converter, progress);
        return;
    }
#endif
    ByteLineConverter<BufferedWriter<OutputFile>> converter(output, layout);
    CopyLines(reader, converter, progress);
}

// Converts an open input into a new file at outputPath, which gets the input's access rights; closes both.
// Fails with 100 when the input did not hold the bytes its size promised: on POSIX nothing stops another
// program from writing a file that a run reads, and a run that lost bytes must not pass.
void ConvertInto(InputFile& input, const NativeString& outputPath, RecordLayout layout, ProgressSink& progress)
{
    const std::uint64_t size = input.Size();
    progress.SetMaximum(ProgressMaximumFor(size));
    OutputFile output(outputPath, input.AccessRights());
    BufferedWriter<OutputFile> writer(output, BlockSize);

    std::unique_ptr<char[]> block(new char[BlockSize]);
    ConvertLines(input, block.get(), writer, layout, progress);
    // What follows an end mark is not converted, but counted all the same.
    while (input.Read(block.get(), BlockSize) > 0) {
    }

    input.Close();
    writer.Flush();
    output.Close();
    if (input.BytesRead() != size)
        throw EInOutError(ReadBeyondEndCode);
}

}  // namespace

void ConvertReportFile(const NativeString& reportPath, ProgressSink& progress)
{
    CheckPathLength(reportPath);
    const FileIdentity report = RegularFileIdentity(reportPath);
    const NativeString backupPath = BackupFileName(reportPath);
    RenameNoReplace(reportPath, backupPath);

    InputFile input(backupPath);
    // Another program may have put a file of its own at the backup name since the rename.
    if (!(input.Identity() == report))
        throw EInOutError(SharingViolationCode, backupPath);
    try {
        ConvertInto(input, reportPath, RecordLayoutFor(backupPath), progress);
    } catch (EInOutError& error) {
        error.SetOriginalKeptAs(backupPath);
        throw;
    }
}

void ConvertIntoNewFile(const NativeString& inputPath, const NativeString& outputPath, ProgressSink& progress)
{
    CheckPathLength(inputPath);
    CheckPathLength(outputPath);
    InputFile input(inputPath);
    ConvertInto(input, outputPath, RecordLayoutFor(inputPath), progress);
}
