#ifndef JAROKONV_ERROR_BOX_H
#define JAROKONV_ERROR_BOX_H

#include <windows.h>

#include <exception>
#include <string>

// The text an error box shows for a failure: for a file operation its message with the closing period,
// for any other exception its description treated the same way.
std::wstring FailureText(const std::exception_ptr& failure);

// Shows `text` in a modal error box captioned with the application title, owned by the active window
// (fallbackOwner when there is none). The program's other windows are disabled while it is open;
// afterwards they are enabled again and the active window and the keyboard focus are restored.
void ShowErrorBox(HWND fallbackOwner, const std::wstring& text);

#endif
