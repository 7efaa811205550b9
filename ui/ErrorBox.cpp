#include "ErrorBox.h"

#include "Application.h"
#include "WindowTexts.h"

#include <string>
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

std::wstring StartUpFailureText(DWORD error)
{
    std::wstring text;
    wchar_t* buffer = nullptr;
    const DWORD length = error == 0
                             ? 0
                             : FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                                  FORMAT_MESSAGE_IGNORE_INSERTS,
                                              nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length != 0 && buffer != nullptr) {
        text.assign(buffer, length);
    }
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        text = WindowText::WindowNotCreated(error);
    }
    return text;
}

void ShowStartUpFailure(DWORD error)
{
    const std::wstring text = StartUpFailureText(error);
    // A window destroyed while it was being created has asked the message loop to end; that request would
    // close the box at once.
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    MessageBoxW(nullptr, text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
