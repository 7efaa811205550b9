#ifndef JAROKONV_DPI_H
#define JAROKONV_DPI_H

#include "Layout.h"

#include <windows.h>

// Per-monitor dots per inch on every system from Vista on: the functions that newer systems have are
// looked up at run time, and the system's dots per inch serve where they are missing.

// Not defined by the headers when building for Vista; sent by Windows 8.1 and later.
constexpr UINT WmDpiChanged = 0x02E0;

// The dots per inch of the monitor that the window is on.
UINT DpiForWindow(HWND window);

// A 96-dpi design value at `dpi`, rounded to the nearest pixel, halves upwards (-16.5 gives -16).
int ScaleForDpi(int designValue, UINT dpi);

// A design box at `dpi`: left, top, width and height each scaled on its own.
RECT ScaleBox(const LayoutBox& box, UINT dpi);

// The outer size of a window whose client area is clientWidth x clientHeight, with the frame metrics of `dpi`.
SIZE WindowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, UINT dpi);

#endif
