// Start-up of JaroKonv.exe: the main window and its message loop.
#include "Application.h"
#include "ErrorBox.h"
#include "platform/SystemLibraries.h"
#include "MainWindow.h"
#include "VisualStyle.h"

#include <windows.h>
#include <objbase.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    RestrictLibrarySearch();  // before anything can load a DLL
    ApplicationTitle();       // fixed at start-up, from the executable's name

    // The open dialog needs an apartment-threaded COM on this, the only thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    VisualStyle::InitCommonControls(ICC_PROGRESS_CLASS);

    int exitCode = 1;
    {
        MainWindow window;
        if (window.Create(instance)) {
            // Honours a start maximised or minimised from a shortcut or the caller.
            ShowWindow(window.Handle(), showCommand);
            UpdateWindow(window.Handle());
            RunMessageLoop();
            exitCode = 0;
        } else {
            ShowStartUpFailure(GetLastError());
        }
    }

    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return exitCode;
}
