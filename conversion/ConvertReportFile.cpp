#include "ConvertReportFile.h"

#include "BufferedWriter.h"
#include "ByteLineConverter.h"
#include "CopyLines.h"
#include "FileLayer.h"
#include "LineReader.h"
#include "ProgressFigures.h"
#include "RecordRules.h"

#include <memory>

#ifdef _WIN32
#include "MultiByteLineConverter.h"

#include <windows.h>
#endif

namespace {

// Large blocks keep the number of system calls small; they are allocated once per run, on the heap,
// because a run may start another run from within ProcessPendingEvents.
const std::size_t BlockSize = 256 * 1024;

#ifdef _WIN32
// The ANSI code page as it was when the program started; it never changes during the program's life.
const UINT StartupAnsiCodePage = GetACP();

bool IsSingleByteCodePage(UINT codePage)
{
    CPINFO info;
    return !GetCPInfo(codePage, &info) || info.MaxCharSize == 1;
}
#endif

void ConvertLines(InputFile& input, BufferedWriter<OutputFile>& output, RecordLayout layout, ProgressSink& progress)
{
    std::unique_ptr<char[]> block(new char[BlockSize]);
    LineReader<InputFile> reader(input, block.get(), BlockSize);
#ifdef _WIN32
    if (!IsSingleByteCodePage(StartupAnsiCodePage)) {
        MultiByteLineConverter<BufferedWriter<OutputFile>> converter(StartupAnsiCodePage, output, layout);
        CopyLines(reader, converter, progress);
        return;
    }
#endif
    ByteLineConverter<BufferedWriter<OutputFile>> converter(output, layout);
    CopyLines(reader, converter, progress);
}

}  // namespace

void ConvertReportFile(const NativeString& reportPath, ProgressSink& progress)
{
    CheckPathLength(reportPath);
    const NativeString backupPath = BackupFileName(reportPath);
    RenameNoReplace(reportPath, backupPath);

    InputFile input(backupPath);
    progress.SetMaximum(ProgressMaximumFor(input.Size()));
    OutputFile output(reportPath);
    BufferedWriter<OutputFile> writer(output, BlockSize);

    ConvertLines(input, writer, RecordLayoutFor(backupPath), progress);

    input.Close();
    writer.Flush();
    output.Close();
}
