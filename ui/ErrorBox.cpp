#include "ErrorBox.h"

#include "Application.h"

#include <vector>

namespace {

struct WindowsToDisable {
    HWND owner;
    std::vector<HWND> disabled;
};

BOOL CALLBACK DisableOtherWindow(HWND window, LPARAM context)
{
    auto* windows = reinterpret_cast<WindowsToDisable*>(context);
    // The owner is disabled by the box itself.
    if (window != windows->owner && IsWindowVisible(window) && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        windows->disabled.push_back(window);
    }
    return TRUE;
}

}  // namespace

void ShowErrorBox(HWND fallbackOwner, const std::wstring& text)
{
    HWND owner = GetActiveWindow();
    if (owner == nullptr) {
        owner = fallbackOwner;
    }
    const HWND focus = GetFocus();

    WindowsToDisable windows{owner, {}};
    EnumThreadWindows(GetCurrentThreadId(), DisableOtherWindow, reinterpret_cast<LPARAM>(&windows));
    MessageBoxW(owner, text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONERROR);
    for (HWND window : windows.disabled) {
        if (IsWindow(window)) {
            EnableWindow(window, TRUE);
        }
    }

    if (owner != nullptr && IsWindow(owner)) {
        SetActiveWindow(owner);
    }
    if (focus != nullptr && IsWindow(focus)) {
        SetFocus(focus);
    }
}
