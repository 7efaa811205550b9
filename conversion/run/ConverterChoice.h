#ifndef JAROKONV_CONVERTER_CHOICE_H
#define JAROKONV_CONVERTER_CHOICE_H

#include "pipeline/BufferedWriter.h"
#include "pipeline/LineReader.h"
#include "pipeline/ByteStreams.h"
#include "base/ProgressSink.h"
#include "rules/EncodedRecordLook.h"
#include "rules/RecordRules.h"

#include <memory>

// Which converter a run takes for report text in the system's code page. On POSIX and with the
// single-byte ANSI code pages of Windows one byte is one character, and every byte comes back unchanged;
// the multi-byte code pages of Windows go through the system's conversions, and a column is a UTF-16 unit.

// Every line of `reader` into `output` (ReadLines): header lines copied, records rewritten, CR LF after each
// line; the progress reported after every line. The output goes to a file, or to a comparison with one.
void ConvertLinesInAnsiCodePage(LineReader<ByteSource>& reader, BufferedWriter<ByteSink>& output, RecordLayout layout,
                                ProgressSink& progress);

// How a record looks to the "looks converted" test, its columns counted as the conversion counts them in this
// code page.
std::unique_ptr<EncodedRecordLook> RecordLookInAnsiCodePage(RecordLayout layout);

#endif
