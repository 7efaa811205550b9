#ifndef JAROKONV_CONVERTED_FILE_COMPARISON_H
#define JAROKONV_CONVERTED_FILE_COMPARISON_H

#include "pipeline/ByteStreams.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// How a file compares with the conversion of its original.
struct ComparisonResult {
    bool matches = true;
    std::uint64_t firstDifference = 0;  // when not: the first byte that differs, counted from 0
    std::uint64_t line = 1;             // its line in the file, counted from 1 (one more than the LFs before it)
    // Known only when the whole conversion was compared: the file is an exact beginning of the conversion
    // (firstDifference bytes of it), followed by nothing but zero bytes (a crash leaves them for what was
    // never written); and how many bytes the whole conversion holds.
    bool incomplete = false;
    std::uint64_t conversionSize = 0;
};

// The target of a conversion's writer in place of the output file: compares each block the conversion
// produces with the next bytes of the file that should hold them, as they come, so that memory stays one
// block for a file of any size. The first byte that differs (or the end of either) stops the run: Write
// throws Differs, and Result() then tells where. Asked to compare the whole conversion, it goes on instead,
// counting what the conversion produces and looking at what follows in the file, so that Result() can
// also tell an incomplete conversion.
class ConvertedFileComparison final : public ByteSink {
public:
    struct Differs {};
    enum class Extent { UntilADifference, WholeConversion };

    ConvertedFileComparison(ByteSource& file, std::size_t blockSize, Extent extent = Extent::UntilADifference)
        : file_(file), block_(new char[blockSize]), capacity_(blockSize), extent_(extent)
    {
    }

    void Write(const char* data, std::size_t count) override
    {
        produced_ += count;
        while (count > 0 && !differs_) {
            if (position_ == end_ && !Refill()) {
                Stop(position_);  // the file ends before the conversion does
                break;
            }
            const std::size_t take = std::min(count, end_ - position_);
            const char* held = block_.get() + position_;
            const std::size_t same = SameBytes(data, held, take);
            lineFeeds_ += static_cast<std::uint64_t>(std::count(held, held + same, '\n'));
            matched_ += same;
            if (same < take) {
                Stop(position_ + same);
                break;
            }
            position_ += take;
            data += take;
            count -= take;
        }
    }

    // After the last block: the file must end where the conversion ended.
    void Finish()
    {
        if (!differs_ && (position_ != end_ || Refill()))
            Stop(position_);
        // What follows the first difference, to its end.
        while (differs_ && onlyZerosAfter_ && Refill())
            onlyZerosAfter_ = ZerosFrom(0);
    }

    ComparisonResult Result() const
    {
        ComparisonResult result{!differs_, matched_, lineFeeds_ + 1};
        if (extent_ == Extent::WholeConversion) {
            result.conversionSize = produced_;
            result.incomplete = differs_ && onlyZerosAfter_ && matched_ < produced_;
        }
        return result;
    }

private:
    static std::size_t SameBytes(const char* a, const char* b, std::size_t count)
    {
        if (std::memcmp(a, b, count) == 0)
            return count;
        return static_cast<std::size_t>(std::mismatch(a, a + count, b).first - a);
    }

    bool Refill()
    {
        position_ = 0;
        end_ = file_.Read(block_.get(), capacity_);
        return end_ > 0;
    }

    bool ZerosFrom(std::size_t at) const
    {
        return std::all_of(block_.get() + at, block_.get() + end_, [](char c) { return c == 0; });
    }

    // The file's byte at `at` in the block (or its end) is the first that differs.
    void Stop(std::size_t at)
    {
        differs_ = true;
        if (extent_ == Extent::UntilADifference)
            throw Differs();
        onlyZerosAfter_ = ZerosFrom(at);
        position_ = end_;
    }

    ByteSource& file_;
    std::unique_ptr<char[]> block_;
    std::size_t capacity_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    std::uint64_t matched_ = 0;
    std::uint64_t lineFeeds_ = 0;
    bool differs_ = false;
    Extent extent_;
    std::uint64_t produced_ = 0;
    bool onlyZerosAfter_ = true;
};

#endif
