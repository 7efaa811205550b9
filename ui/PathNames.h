#ifndef JAROKONV_PATH_NAMES_H
#define JAROKONV_PATH_NAMES_H

#include <string>

// The file-name part of a path: what follows its last backslash or colon ("/" does not count).
std::wstring NameAfterLastBackslashOrColon(const std::wstring& path);

// The application title for an executable's path: its file-name part cut before the first ".", with the
// first character unchanged and the rest in lower case ("C:\x\JaroKonv.exe" gives "Jarokonv").
std::wstring ApplicationTitleFromExePath(const std::wstring& exePath);

#endif
