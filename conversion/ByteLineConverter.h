#ifndef JAROKONV_BYTE_LINE_CONVERTER_H
#define JAROKONV_BYTE_LINE_CONVERTER_H

#include "RecordRules.h"

#include <cstddef>

// Converts lines whose bytes are their characters (POSIX, and the single-byte ANSI code pages): header
// lines are copied, records rewritten, each line closed with CR LF. Every byte comes back unchanged, also
// those the code page leaves undefined. Output is anything with `Write(const char*, std::size_t)`.
template <typename Output>
class ByteLineConverter {
public:
    ByteLineConverter(Output& output, RecordLayout layout) : output_(output), rewriter_(layout) {}

    void BeginLine(bool isRecord)
    {
        isRecord_ = isRecord;
        if (isRecord_)
            rewriter_.BeginLine();
    }

    void Feed(const char* data, std::size_t count)
    {
        if (isRecord_)
            rewriter_.Feed(data, count, Emit());
        else
            output_.Write(data, count);
    }

    void EndLine()
    {
        if (isRecord_)
            rewriter_.EndLine(Emit());
        output_.Write("\r\n", 2);
    }

private:
    auto Emit()
    {
        return [this](const char* data, std::size_t count) { output_.Write(data, count); };
    }

    Output& output_;
    RecordRewriter<char> rewriter_;
    bool isRecord_ = false;
};

#endif
