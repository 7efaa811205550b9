#ifndef JAROKONV_TESTS_GUI_DRIVER_H
#define JAROKONV_TESTS_GUI_DRIVER_H

// Drives a running JaroKonv.exe from another process, as a user would: finds its windows, clicks, types
// into the open dialog, reads what the window shows.

#include "Layout.h"

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>

// Polls `condition` about every 100 ms until it holds or `timeoutMs` has passed.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 15000);

// JaroKonv.exe: %JAROKONV_EXE% when set, else the one beside this test program.
std::wstring JaroKonvExePath();

// JaroKonv.exe started in a working folder; killed at the end if a failed test left it running.
class JaroKonvProcess {
public:
    JaroKonvProcess(const std::wstring& workingFolder, WORD showCommand = SW_SHOWNORMAL);
    ~JaroKonvProcess();
    JaroKonvProcess(const JaroKonvProcess&) = delete;
    JaroKonvProcess& operator=(const JaroKonvProcess&) = delete;

    bool Started() const { return process_ != nullptr; }
    bool Running() const;
    // The main window, found by process and exact caption once it is visible; null when none appears.
    HWND MainWindow() const { return mainWindow_; }

    // Polls like WaitFor, but gives up early when the program has exited.
    bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 15000) const;

    // A visible, enabled dialog owned by the main window: the open dialog, or an error box (told apart by
    // its text control 0xFFFF). Null when none appears within the timeout.
    HWND WaitForOpenDialog(DWORD timeoutMs = 15000) const;
    HWND WaitForMessageBox(DWORD timeoutMs = 15000) const;
    // True when neither kind of dialog is open.
    bool NoDialogOpen() const;
    // How many open dialogs (error boxes apart) the main window owns, enabled or not.
    int OpenDialogCount() const;

    // Waits for the program to end and gives its exit code; false when it is still running.
    bool WaitForExit(DWORD timeoutMs, DWORD& exitCode) const;

    // Every message sent so far has been handled: the window is back in a message loop.
    bool Settle() const;

private:
    HWND FindOwnedDialog(bool messageBox) const;

    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    HWND mainWindow_ = nullptr;
};

extern const wchar_t MainWindowCaption[];
extern const wchar_t ButtonCaption[];

// The centre of the button at 96 dots per inch, in the main window's client coordinates.
constexpr POINT ButtonDesignCentre = {MainWindowLayout.button.left + MainWindowLayout.button.width / 2,
                                      MainWindowLayout.button.top + MainWindowLayout.button.height / 2};

// Mouse input in the main window's client coordinates.
// Posted button messages: press and release at two points (a release elsewhere tests cancelling).
void PostPressAndRelease(HWND window, POINT press, POINT release);
inline void PostClick(HWND window, POINT at) { PostPressAndRelease(window, at, at); }
// Real input through the system's input queue: the window is brought to the front first.
bool SendRealClick(HWND window, POINT at);

// Keys. Real input through the system's input queue, to `window` brought to the front first: the keys are
// pressed in order and released in reverse, as Ctrl+O is typed ({VK_CONTROL, 'O'}).
bool SendRealKeys(HWND window, std::initializer_list<WORD> keys);
// A posted key message with the key data the system gives it: a first press, or (repeat) the auto-repeat of
// a key held down; a release.
void PostKeyDown(HWND window, WORD key, bool repeat = false);
void PostKeyUp(HWND window, WORD key);

// The open dialog: the text of its file-name box, typing a name and confirming, Cancel, file types.
std::wstring DialogFileName(HWND dialog);
void ChooseInDialog(HWND dialog, const std::wstring& typedName);
void SetDialogFileName(HWND dialog, const std::wstring& typedName);  // typed only, not confirmed
void CancelDialog(HWND dialog);
int DialogFileTypeIndex(HWND dialog);  // 0-based; -1 when there is no file-type box
void SelectDialogFileType(HWND dialog, int index);

// For the helper programs: clicks the button (at 96 dpi), types `typedName` into the open dialog and
// confirms. Returns false, with the reason on standard error, when the window or the dialog does not appear.
bool ConvertThroughWindow(const JaroKonvProcess& app, const std::wstring& typedName);

// An error box: its text and caption; closing it with OK.
std::wstring MessageBoxText(HWND box);
void CloseMessageBox(HWND box);

// The main window's controls and what they show.
HWND FindChild(HWND parent, const wchar_t* className);
std::wstring WindowText(HWND window);
int ProgressPosition(HWND bar);
int ProgressMaximum(HWND bar);
int ProgressMinimum(HWND bar);
// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child);
SIZE ClientSize(HWND window);

#endif
