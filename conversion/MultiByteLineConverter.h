#ifndef JAROKONV_MULTI_BYTE_LINE_CONVERTER_H
#define JAROKONV_MULTI_BYTE_LINE_CONVERTER_H

#ifdef _WIN32

#include "RecordRules.h"

#include <cstddef>
#include <cstring>
#include <vector>
#include <windows.h>

// Converts lines in a multi-byte ANSI code page (932, 936, 949, 950, or 65001): each line's bytes are
// decoded with the system's lenient conversion, records are rewritten counting UTF-16 units as columns,
// and the text is encoded back with the system's default conversion; header lines take the same road.
// A line is decoded in pieces that never split a character, so its length costs no memory.
// Output is anything with `Write(const char*, std::size_t)`.
template <typename Output>
class MultiByteLineConverter {
public:
    MultiByteLineConverter(UINT codePage, Output& output, RecordLayout layout)
        : codePage_(codePage), output_(output), rewriter_(layout), pending_(PieceSize), wide_(PieceSize)
    {
        CPINFO info = {};
        if (GetCPInfo(codePage, &info)) {
            maxCharSize_ = info.MaxCharSize;
            for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2)
                for (unsigned byte = info.LeadByte[i]; byte <= info.LeadByte[i + 1]; ++byte)
                    isLeadByte_[byte] = true;
        }
        if (maxCharSize_ < 2)
            maxCharSize_ = 4;  // the widest any code page encodes one UTF-16 unit
        encoded_.resize(EncodeChunk * maxCharSize_);
    }

    void BeginLine(bool isRecord)
    {
        isRecord_ = isRecord;
        pendingCount_ = 0;
        if (isRecord_)
            rewriter_.BeginLine();
    }

    void Feed(const char* data, std::size_t count)
    {
        while (count > 0) {
            const std::size_t take = count < PieceSize - pendingCount_ ? count : PieceSize - pendingCount_;
            std::memcpy(pending_.data() + pendingCount_, data, take);
            pendingCount_ += take;
            data += take;
            count -= take;
            if (pendingCount_ == PieceSize) {
                const std::size_t whole = WholeCharacterBytes();
                Decode(pending_.data(), whole);
                std::memmove(pending_.data(), pending_.data() + whole, pendingCount_ - whole);
                pendingCount_ -= whole;
            }
        }
    }

    void EndLine()
    {
        // Whatever is left, a dangling lead byte included, is decoded as it stands.
        Decode(pending_.data(), pendingCount_);
        pendingCount_ = 0;
        if (isRecord_)
            rewriter_.EndLine(EncodeTo());
        output_.Write("\r\n", 2);
    }

private:
    static constexpr std::size_t PieceSize = 64 * 1024;
    static constexpr std::size_t EncodeChunk = 16 * 1024;
    static constexpr UINT Utf8CodePage = 65001;

    // How many of the pending bytes form whole characters. The pending bytes always start on a character.
    std::size_t WholeCharacterBytes() const
    {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(pending_.data());
        const std::size_t count = pendingCount_;
        if (codePage_ == Utf8CodePage) {
            // Step back over continuation bytes to the last lead byte; keep its sequence if incomplete.
            std::size_t start = count;
            while (start > 0 && count - start < 3 && (bytes[start - 1] & 0xC0) == 0x80)
                --start;
            if (start == 0)
                return count;
            const unsigned char lead = bytes[start - 1];
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            return count - (start - 1) < length ? start - 1 : count;
        }
        std::size_t position = 0;
        while (position < count)
            position += isLeadByte_[bytes[position]] ? 2 : 1;
        return position > count ? count - 1 : count;  // a lead byte whose trail byte has not come yet
    }

    void Decode(const char* bytes, std::size_t count)
    {
        if (count == 0)
            return;
        const int units = MultiByteToWideChar(codePage_, 0, bytes, static_cast<int>(count), wide_.data(),
                                              static_cast<int>(wide_.size()));
        if (isRecord_)
            rewriter_.Feed(wide_.data(), static_cast<std::size_t>(units), EncodeTo());
        else
            Encode(wide_.data(), static_cast<std::size_t>(units));
    }

    void Encode(const wchar_t* text, std::size_t count)
    {
        while (count > 0) {
            std::size_t take = count < EncodeChunk ? count : EncodeChunk;
            // Keep a surrogate pair together when the chunk would end between its halves.
            if (take < count && take > 1 && IS_HIGH_SURROGATE(text[take - 1]))
                --take;
            const int bytes = WideCharToMultiByte(codePage_, 0, text, static_cast<int>(take), encoded_.data(),
                                                  static_cast<int>(encoded_.size()), nullptr, nullptr);
            output_.Write(encoded_.data(), static_cast<std::size_t>(bytes));
            text += take;
            count -= take;
        }
    }

    auto EncodeTo()
    {
        return [this](const wchar_t* text, std::size_t count) { Encode(text, count); };
    }

    UINT codePage_;
    Output& output_;
    RecordRewriter<wchar_t> rewriter_;
    bool isRecord_ = false;
    bool isLeadByte_[256] = {};
    UINT maxCharSize_ = 0;
    std::vector<char> pending_;
    std::size_t pendingCount_ = 0;
    std::vector<wchar_t> wide_;
    std::vector<char> encoded_;
};

#endif  // _WIN32

#endif
