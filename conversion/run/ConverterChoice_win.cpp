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
class MultiByteRecordLook final : public EncodedRecordLook {
public:
    MultiByteRecordLook(UINT codePage, RecordLayout layout) : decoder_(codePage), look_(layout) {}
    void BeginLine() override
    {
        decoder_.BeginLine();
        look_.BeginLine();
    }
    void Feed(const char* data, std::size_t count) override { decoder_.Feed(data, count, DecodedTo{look_}); }
    // The decoder gives up what it held back for the line's last character.
    void EndLine() override { decoder_.EndLine(DecodedTo{look_}); }
    bool CannotLookConverted() const override { return look_.CannotLookConverted(); }
    unsigned long long Length() const override { return look_.Length(); }
    bool LooksConverted() const override { return look_.LooksConverted(); }
    bool ShowsInsertion() const override { return look_.ShowsInsertion(); }

private:
    struct DecodedTo {
        RecordLook<wchar_t>& check;
        void operator()(const wchar_t* text, std::size_t count) const { check.Feed(text, count); }
    };

    MultiByteCodec decoder_;
    RecordLook<wchar_t> look_;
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

std::unique_ptr<EncodedRecordLook> RecordLookInAnsiCodePage(RecordLayout layout)
{
    if (!IsSingleByteCodePage(StartupAnsiCodePage()))
        return std::make_unique<MultiByteRecordLook>(StartupAnsiCodePage(), layout);
    return std::make_unique<ByteRecordLook>(layout);
}
