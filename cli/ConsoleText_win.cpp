// The standard streams on Windows: UTF-16 through WriteConsoleW on a console; into files and pipes the
// console's output code page for people, UTF-8 for programs.
#include "ConsoleText.h"

#include "UsersCharset.h"

#include <windows.h>

#include <algorithm>

const NativeString LineBreak = L"\r\n";

namespace {

HANDLE HandleOf(StandardStream stream)
{
    return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

bool IsTerminal(StandardStream stream) { return IsConsole(HandleOf(stream)); }

std::size_t TerminalColumns(StandardStream stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(HandleOf(stream), &info) || info.srWindow.Right < info.srWindow.Left)
        return DefaultTerminalColumns;
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

bool WriteText(StandardStream stream, const NativeString& text, TextFor reader)
{
    HANDLE handle = HandleOf(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (IsConsole(handle)) {
        // Old consoles take at most a few KiB in one call.
        const DWORD maximumChunk = 4096;
        for (std::size_t done = 0; done < text.size();) {
            DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, maximumChunk));
            DWORD written = 0;
            if (!WriteConsoleW(handle, text.data() + done, chunk, &written, nullptr) || written == 0) {
                return false;
            }
            done += written;
        }
        return true;
    }
    const std::string bytes = reader == TextFor::People ? InUsersCharset(text) : ToUtf8(text);
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}
