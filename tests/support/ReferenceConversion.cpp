#include "ReferenceConversion.h"

#include "ExpectedRecord.h"

namespace {

constexpr long long HeaderLines = 8;

}  // namespace

std::string ReferenceConversion(const std::string& in, RecordLayout layout)
{
    std::string out;
    std::size_t i = 0;
    long long lineNumber = 0;
    while (i < in.size() && in[i] != '\x1A') {
        std::string line;
        while (i < in.size()) {
            const char c = in[i++];
            if (c == '\n' || c == '\x1A')
                break;
            if (c == '\r') {
                if (i == in.size())
                    break;
                if (in[i] == '\n' || in[i] == '\x1A') {
                    ++i;
                    break;
                }
                continue;
            }
            line += c;
        }
        ++lineNumber;
        out += (lineNumber > HeaderLines ? ExpectedRecord(line, layout) : line) + "\r\n";
    }
    return out;
}
