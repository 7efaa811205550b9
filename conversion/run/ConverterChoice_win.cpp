// On Windows the ANSI code page at start-up decides. Single-byte code pages work on bytes, so that bytes
// the code page leaves undefined come back unchanged; multi-byte ones decode and encode each line.
#include "run/ConverterChoice.h"

#include "pipeline/ByteLineConverter.h"
#include "pipeline/MultiByteLineConverter.h"
#include "pipeline/ReadLines.h"
#include "platform/AnsiCodePage.h"
#include "platform/MultiByteCodec.h"

namespace {

// In a multi-byte code page: the UTF-16 units of the decoded record.
class DecodedColumns final : public EncodedRecordLook {
public:
    DecodedColumns(UINT codePage, RecordLayout layout) : decoder_(codePage), check_(layout) {}
    void BeginLine() override
    {
        decoder_.BeginLine();
        check_.BeginLine();
    }
    void Feed(const char* data, std::size_t count) override { decoder_.Feed(data, count, DecodedTo{check_}); }
    // The decoder gives up what it held back for the line's last character.
    void EndLine() override { decoder_.EndLine(DecodedTo{check_}); }
    bool CannotLookConverted() const override { return check_.CannotLookConverted(); }
    unsigned long long Length() const override { return check_.Length(); }
    bool LooksConverted() const override { return check_.LooksConverted(); }
    bool ShowsInsertion() const override { return check_.ShowsInsertion(); }

private:
    struct DecodedTo {
        RecordLook<wchar_t>& check;
        void operator()(const wchar_t* text, std::size_t count) const { check.Feed(text, count); }
    };

    MultiByteCodec decoder_;
    RecordLook<wchar_t> check_;
};

}  // namespace

void ConvertLinesInAnsiCodePage(LineReader<ByteSource>& reader, BufferedWriter<ByteSink>& output, RecordLayout layout,
                                ProgressSink& progress)
{
    if (!IsSingleByteCodePage(StartupAnsiCodePage())) {
        MultiByteLineConverter<BufferedWriter<ByteSink>, MultiByteCodec> converter(
            MultiByteCodec(StartupAnsiCodePage()), output, layout);
        ReadLines(reader, converter, progress);
        return;
    }
    ByteLineConverter<BufferedWriter<ByteSink>> converter(output, layout);
    ReadLines(reader, converter, progress);
}

std::unique_ptr<EncodedRecordLook> RecordColumnsInAnsiCodePage(RecordLayout layout)
{
    if (!IsSingleByteCodePage(StartupAnsiCodePage()))
        return std::make_unique<DecodedColumns>(StartupAnsiCodePage(), layout);
    return std::make_unique<ByteRecordLook>(layout);
}
