#ifndef JAROKONV_WINDOW_TEXTS_H
#define JAROKONV_WINDOW_TEXTS_H

#include <windows.h>

#include <string>

// Every word the window shows or tells a screen reader, in one place and exactly as its users know it
// (every accent kept): people and scripts find the window, its button and its file types by these words.
// amconv has its own catalogue; a failure's own message comes from the core (run/FailureMessages.h).
namespace WindowText {

inline constexpr wchar_t Caption[] = L"Járóbeteg jelentésállomány konvertáló - 2024";
inline constexpr wchar_t ButtonCaption[] = L"Jelentés állomány megnyitátsa";

// The open dialog's file types, in the order it lists them; the first is chosen at the first click.
struct FileType {
    const wchar_t* name;
    const wchar_t* mask;
};
inline constexpr FileType FileTypes[] = {
    {L"Járó jelentés állomány", L"*.AM?"},
    {L"Minden file", L"*.*"},
};

// The font of the button and the status text.
inline constexpr wchar_t FontFace[] = L"Tahoma";

// What a screen reader is told of the button: the key that presses it, and what pressing does.
inline constexpr wchar_t ButtonShortcut[] = L"Ctrl+O";
inline constexpr wchar_t ButtonDefaultAction[] = L"Press";

// The error box's text when memory ran out while a failure's own text was being put together.
inline constexpr wchar_t OutOfMemoryBox[] = L"Out of memory.";

// "A <fileName> elkészült.": the status text once a report is converted.
std::wstring Completion(const std::wstring& fileName);

// The start-up error box's text for an error code that the system has no words for (or 0).
std::wstring WindowNotCreated(DWORD error);

}  // namespace WindowText

#endif
