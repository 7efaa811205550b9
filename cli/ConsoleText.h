#ifndef JAROKONV_CONSOLE_TEXT_H
#define JAROKONV_CONSOLE_TEXT_H

#include "NativeString.h"

// Writing text to the standard streams so that accents come out right wherever they go: UTF-8 on POSIX
// and into files or pipes on Windows; UTF-16 through WriteConsoleW on a Windows console, whatever its
// code page.

enum class StandardStream { Output, Error };

// The line break written after every line: what text files on each system expect.
extern const NativeString LineBreak;

// True when the stream is an interactive terminal (a console on Windows).
bool IsTerminal(StandardStream stream);

// Writes the whole text; a stream that refuses it (closed, full) is not worth failing a conversion for.
void WriteText(StandardStream stream, const NativeString& text);

#endif
