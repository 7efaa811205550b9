// ui_window_bench.exe: times one conversion through amconv.exe and one through the window, on two copies of
// the same report, for bench/window.
//   ui_window_bench.exe AMCONV_EXE FOLDER NAME_FOR_AMCONV NAME_FOR_WINDOW
// Prints "amconv SECONDS" and "window SECONDS". The window's time runs from the dialog's OK to the
// completion text, polled every millisecond; amconv's from its start to its end.
#include "GuiDriver.h"

#include <cstdio>
#include <string>

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int Fail(const char* why)
{
    std::fprintf(stderr, "ui_window_bench: %s\n", why);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 5) {
        return Fail("usage: ui_window_bench.exe AMCONV_EXE FOLDER NAME_FOR_AMCONV NAME_FOR_WINDOW");
    }
    const std::wstring amconv = argv[1];
    const std::wstring folder = argv[2];
    const std::wstring amconvName = argv[3];
    const std::wstring windowName = argv[4];

    // amconv, started from here so that both times are taken the same way.
    std::wstring commandLine = L"\"" + amconv + L"\" \"" + folder + L"\\" + amconvName + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &info)) {
        return Fail("cannot start amconv.exe");
    }
    WaitForSingleObject(info.hProcess, INFINITE);
    QueryPerformanceCounter(&end);
    DWORD amconvExit = 1;
    GetExitCodeProcess(info.hProcess, &amconvExit);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    if (amconvExit != 0) {
        return Fail("amconv.exe failed");
    }
    std::printf("amconv %.3f\n", Seconds(start, end));

    JaroKonvProcess app(folder);
    if (!ConvertThroughWindow(app, windowName)) {
        return 1;
    }
    QueryPerformanceCounter(&start);
    const HWND main = app.MainWindow();
    const HWND status = FindChild(main, L"Static");
    const std::wstring done = L"A " + windowName + L" elkészült.";
    for (;;) {
        if (WindowText(status) == done) {
            break;
        }
        if (!app.Running()) {
            return Fail("the window ended before its run");
        }
        Sleep(1);
    }
    QueryPerformanceCounter(&end);
    std::printf("window %.3f\n", Seconds(start, end));
    PostMessageW(main, WM_CLOSE, 0, 0);
    DWORD exitCode = 0;
    app.WaitForExit(10000, exitCode);
    return 0;
}
