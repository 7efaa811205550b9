#ifndef JAROKONV_TESTS_RECORD_LINES_H
#define JAROKONV_TESTS_RECORD_LINES_H

// Records for the tests of the rules: lines in which a misplaced column shows, and the rewrite of a line
// as a run makes it.

#include "rules/RecordRewriter.h"

#include <cstddef>
#include <string>

// A line whose every column holds a character that tells its position, and no blank.
inline std::string NumberedLine(std::size_t length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string line;
    for (std::size_t i = 0; i < length; ++i)
        line += alphabet[i % (sizeof alphabet - 1)];
    return line;
}

// A whole line rewritten as a run rewrites one that lies whole in its block.
template <typename Char>
std::basic_string<Char> RewrittenLine(const std::basic_string<Char>& line, const RecordLayout& layout)
{
    std::basic_string<Char> out(line.size() + RecordRanges::AddedLength, Char());
    RecordRewriter<Char> rewriter(layout);
    const Char* end = rewriter.RewriteWholeLine(line.data(), line.size(), &out[0]);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

// The same line rewritten from pieces of `pieceSize` characters.
template <typename Char>
std::basic_string<Char> RewrittenInPieces(const std::basic_string<Char>& line, const RecordLayout& layout,
                                          std::size_t pieceSize)
{
    std::basic_string<Char> out;
    auto append = [&out](const Char* data, std::size_t count) { out.append(data, count); };
    RecordRewriter<Char> rewriter(layout);
    rewriter.BeginLine();
    for (std::size_t at = 0; at < line.size(); at += pieceSize)
        rewriter.Feed(line.data() + at, line.size() - at < pieceSize ? line.size() - at : pieceSize, append);
    rewriter.EndLine(append);
    return out;
}

#endif
