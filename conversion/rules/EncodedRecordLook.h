#ifndef JAROKONV_ENCODED_RECORD_LOOK_H
#define JAROKONV_ENCODED_RECORD_LOOK_H

#include "rules/RecordLook.h"
#include "rules/RecordRules.h"

#include <cstddef>

// A record's bytes as the conversion sees its characters: how many columns it has and whether it looks
// converted. How bytes become columns depends on the code page (see run/ConverterChoice.h).
class EncodedRecordLook {
public:
    virtual ~EncodedRecordLook() = default;
    virtual void BeginLine() = 0;
    virtual void Feed(const char* data, std::size_t count) = 0;
    virtual void EndLine() = 0;
    // At any point of a line: it can no longer look converted.
    virtual bool CannotLookConverted() const = 0;
    // After EndLine:
    virtual unsigned long long Length() const = 0;
    virtual bool LooksConverted() const = 0;
    virtual bool ShowsInsertion() const = 0;
};

// Where one byte is one character: POSIX and the single-byte code pages.
class ByteRecordLook final : public EncodedRecordLook {
public:
    explicit ByteRecordLook(RecordLayout layout) : look_(layout) {}
    void BeginLine() override { look_.BeginLine(); }
    void Feed(const char* data, std::size_t count) override { look_.Feed(data, count); }
    void EndLine() override {}
    bool CannotLookConverted() const override { return look_.CannotLookConverted(); }
    unsigned long long Length() const override { return look_.Length(); }
    bool LooksConverted() const override { return look_.LooksConverted(); }
    bool ShowsInsertion() const override { return look_.ShowsInsertion(); }

private:
    RecordLook<char> look_;
};

#endif
