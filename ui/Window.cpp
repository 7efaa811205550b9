#include "Window.h"

#include "Application.h"
#include "ErrorBox.h"
#include "WindowTexts.h"
#include "run/FailureMessages.h"

#include <exception>

Window::~Window()
{
    if (handle_ != nullptr) {
        DestroyWindow(handle_);
    }
}

bool Window::CreateTopLevel(HINSTANCE instance, const ClassDescription& windowClass, const wchar_t* caption,
                            DWORD style, DWORD exStyle)
{
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = WindowProcedure;
    description.hInstance = instance;
    description.hIcon = windowClass.icon;
    description.hIconSm = windowClass.smallIcon;
    description.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    description.hbrBackground = windowClass.background;
    description.lpszClassName = windowClass.name;
    if (RegisterClassExW(&description) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return false;
    }
    return CreateWindowExW(exStyle, windowClass.name, caption, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, instance, this) != nullptr;
}

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(handle_, message, wParam, lParam);
}

void Window::DestroyWhenIdle()
{
    if (messageDepth_ == 0) {
        DestroyWindow(handle_);
    } else {
        destroyPending_ = true;
    }
}

void Window::ShowFailure(const std::exception_ptr& failure) noexcept
{
    try {
        ShowErrorBox(handle_, WithClosingPeriod(FailureMessage(failure)));
    } catch (...) {
        // Only memory can run out while the text is put together; the box must still appear, with the
        // caption every box has (the title was formed at start-up).
        MessageBoxW(handle_, WindowText::OutOfMemoryBox, ApplicationTitle().c_str(), MB_OK | MB_ICONERROR);
    }
}

LRESULT CALLBACK Window::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* self;
    if (message == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }

    LRESULT result = 0;
    ++self->messageDepth_;
    try {
        result = self->HandleMessage(message, wParam, lParam);
    } catch (...) {
        self->ShowFailure(std::current_exception());
    }
    --self->messageDepth_;

    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->handle_ = nullptr;
    } else if (self->messageDepth_ == 0 && self->destroyPending_) {
        self->destroyPending_ = false;
        DestroyWindow(window);
    }
    return result;
}
