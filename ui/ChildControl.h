#ifndef JAROKONV_CHILD_CONTROL_H
#define JAROKONV_CHILD_CONTROL_H

#include <windows.h>

// A control of the system's (a child window of a system class) placed on a parent window; the parent
// destroys it with itself.
class ChildControl {
public:
    HWND Handle() const { return handle_; }

    void SetBounds(const RECT& bounds);
    void SetFont(HFONT font);
    int Width() const { return bounds_.right - bounds_.left; }

protected:
    // false when the system refuses to create the control.
    bool CreateControl(HWND parent, const wchar_t* className, DWORD style, int id);

private:
    HWND handle_ = nullptr;
    RECT bounds_{};  // as last set, in the parent's client coordinates
};

#endif
