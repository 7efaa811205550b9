#ifndef JAROKONV_ANSI_CODE_PAGE_H
#define JAROKONV_ANSI_CODE_PAGE_H

#ifdef _WIN32

#include <windows.h>

// The ANSI code page as it was when the program started; it never changes during the program's life.
UINT StartupAnsiCodePage();

// True when one byte is one character in the code page (or the system cannot tell).
bool IsSingleByteCodePage(UINT codePage);

#endif  // _WIN32

#endif
