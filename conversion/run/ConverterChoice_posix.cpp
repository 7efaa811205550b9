// POSIX has no ANSI code page: report files are bytes, one byte a column.
#include "run/ConverterChoice.h"

#include "pipeline/ByteLineConverter.h"
#include "pipeline/ReadLines.h"

void ConvertLinesInAnsiCodePage(LineReader<ByteSource>& reader, BufferedWriter<ByteSink>& output, RecordLayout layout,
                                ProgressSink& progress)
{
    ByteLineConverter<BufferedWriter<ByteSink>> converter(output, layout);
    ReadLines(reader, converter, progress);
}

std::unique_ptr<EncodedRecordLook> RecordLookInAnsiCodePage(RecordLayout layout)
{
    return std::make_unique<ByteRecordLook>(layout);
}
