#ifndef JAROKONV_OPEN_DIALOG_H
#define JAROKONV_OPEN_DIALOG_H

#include <windows.h>

#include <optional>
#include <string>

// The system's common item open dialog for one report file. It opens in the process's current directory at
// every use, and remembers from one use to the next the path and the file type that were chosen last.
class OpenDialog {
public:
    // Shows the dialog modally over `owner`. Returns the chosen path (its file-system path, or its display
    // name when it has none); nothing on Cancel or when the dialog cannot be shown, and then nothing changes.
    std::optional<std::wstring> Execute(HWND owner);

private:
    std::wstring lastPath_;
    UINT lastFileTypeIndex_ = 1;  // 1-based, as the dialog counts
};

#endif
