#ifndef JAROKONV_STATIC_TEXT_H
#define JAROKONV_STATIC_TEXT_H

#include "ChildControl.h"

#include <string>

// A fixed-size, left-aligned text without border. Text wider than the box wraps at word boundaries; the
// parent paints its background (see WM_CTLCOLORSTATIC) so that it looks transparent.
class StaticText : public ChildControl {
public:
    bool Create(HWND parent, int id);
    void SetText(const std::wstring& text);
};

#endif
