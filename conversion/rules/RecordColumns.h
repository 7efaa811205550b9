#ifndef JAROKONV_RECORD_COLUMNS_H
#define JAROKONV_RECORD_COLUMNS_H

#include "rules/ConvertedRecordCheck.h"
#include "rules/RecordRules.h"

#include <cstddef>

// A record's bytes as the conversion sees its characters: how many columns it has and whether it looks
// converted. How bytes become columns depends on the code page (see run/ConverterChoice.h).
class RecordColumns {
public:
    virtual ~RecordColumns() = default;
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
class ByteColumns final : public RecordColumns {
public:
    explicit ByteColumns(RecordLayout layout) : check_(layout) {}
    void BeginLine() override { check_.BeginLine(); }
    void Feed(const char* data, std::size_t count) override { check_.Feed(data, count); }
    void EndLine() override {}
    bool CannotLookConverted() const override { return check_.CannotLookConverted(); }
    unsigned long long Length() const override { return check_.Length(); }
    bool LooksConverted() const override { return check_.LooksConverted(); }
    bool ShowsInsertion() const override { return check_.ShowsInsertion(); }

private:
    ConvertedRecordCheck<char> check_;
};

#endif
