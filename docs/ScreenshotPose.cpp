// ui_screenshot_pose.exe: puts JaroKonv.exe in the state the documentation shows (a report converted, the
// completion text and the full bar on screen) and holds it there for docs/make-screenshot.
//   ui_screenshot_pose.exe DONE_FILE
// Prints "WINDOW left top width height" (screen pixels) once the window is ready, then waits until
// DONE_FILE exists (at most a minute) and closes the window.
#include "GuiDriver.h"
#include "ReportFixtures.h"
#include "TestFiles.h"

#include <cstdio>

namespace {

constexpr DWORD HoldMilliseconds = 60000;

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: ui_screenshot_pose.exe DONE_FILE\n", stderr);
        return 2;
    }
    const std::wstring doneFile = argv[1];
    TempFolder folder;
    WriteBytes(folder.File(L"MINTA01.AMB"), MakeReport(2000, RecordLayout::EndPadded).original);

    JaroKonvProcess app(folder.Path());
    if (!ConvertThroughWindow(app, L"MINTA01.AMB")) {
        return 1;
    }
    const HWND main = app.MainWindow();
    const HWND status = FindChild(main, L"Static");
    if (!app.WaitFor([&] { return WindowText(status) == L"A MINTA01.AMB elkészült."; })) {
        std::fputs("the conversion did not complete\n", stderr);
        return 1;
    }
    // The mouse "leaves" the button, so that it is drawn in its normal state.
    PostMessageW(main, WM_MOUSEMOVE, 0, MAKELPARAM(4, 120));
    app.Settle();
    Sleep(500);  // the last repaint

    RECT window;
    GetWindowRect(main, &window);
    std::printf("WINDOW %ld %ld %ld %ld\n", window.left, window.top, window.right - window.left,
                window.bottom - window.top);
    std::fflush(stdout);

    WaitFor([&] { return GetFileAttributesW(doneFile.c_str()) != INVALID_FILE_ATTRIBUTES; }, HoldMilliseconds);
    PostMessageW(main, WM_CLOSE, 0, 0);
    DWORD exitCode = 0;
    app.WaitForExit(10000, exitCode);
    return 0;
}
