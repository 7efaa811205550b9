#ifndef JAROKONV_CONSOLE_TEXT_H
#define JAROKONV_CONSOLE_TEXT_H

#include "base/NativeString.h"

#include <cstddef>

// Writing text to the standard streams so that accents come out right wherever they go: UTF-16 through
// WriteConsoleW on a Windows console, whatever its code page; elsewhere bytes in the user's charset (see
// UsersCharset.h), or UTF-8 for what programs read (--json).

enum class StandardStream { Output, Error };

// Whom a text is for: words for people come in the user's charset; data for programs is UTF-8 always, so
// that a script reads the same bytes whatever the locale or code page it runs under.
enum class TextFor { People, Programs };

// The line break written after every line: what text files on each system expect.
extern const NativeString LineBreak;

// True when the stream is an interactive terminal (a console on Windows).
bool IsTerminal(StandardStream stream);

// What a terminal that says nothing of its size is taken to be.
constexpr std::size_t DefaultTerminalColumns = 80;

// How many columns wide the terminal behind the stream is; DefaultTerminalColumns when that cannot be told.
std::size_t TerminalColumns(StandardStream stream);

// Writes the whole text; returns false when the stream refused it (closed, full, a pipe whose reader has
// gone). Callers decide what that means: it never stops a conversion.
bool WriteText(StandardStream stream, const NativeString& text, TextFor reader = TextFor::People);

// Standard output for the result lines of a batch. When it refuses a line, that is said once on standard
// error and the batch goes on; Failed() then makes the exit status 1, since results were lost.
class ResultOutput {
public:
    void WriteLine(const NativeString& line, TextFor reader = TextFor::People);
    bool Failed() const { return failed_; }

private:
    bool failed_ = false;
};

#endif
