#ifndef JAROKONV_ERROR_BOX_H
#define JAROKONV_ERROR_BOX_H

#include <windows.h>

#include <string>

// Shows `text` in a modal error box captioned with the application title, owned by the active window
// (fallbackOwner when there is none). The program's other windows are disabled while it is open;
// afterwards they are enabled again and the active window and the keyboard focus are restored.
void ShowErrorBox(HWND fallbackOwner, const std::wstring& text);

#endif
