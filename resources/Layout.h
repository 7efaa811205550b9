#ifndef JAROKONV_LAYOUT_H
#define JAROKONV_LAYOUT_H

// The main window as designed at 96 dots per inch. Every value here is scaled to the monitor's dots per
// inch by one function (ScaleForDpi), both when the window is created and when it moves to another monitor.

struct LayoutBox {
    int left;
    int top;
    int width;
    int height;
};

struct WindowLayout {
    int designDpi;
    int clientWidth;
    int clientHeight;
    int fontHeight;  // negative: the height of the characters themselves, without internal leading
    LayoutBox progressBar;
    LayoutBox button;
    LayoutBox statusText;
};

constexpr WindowLayout MainWindowLayout = {
    96,                  // designDpi
    371,                 // clientWidth
    133,                 // clientHeight
    -11,                 // fontHeight: Tahoma 8 points at 96 dots per inch
    {16, 9, 347, 17},    // progressBar
    {104, 32, 169, 33},  // button
    {104, 80, 169, 17},  // statusText
};

#endif
