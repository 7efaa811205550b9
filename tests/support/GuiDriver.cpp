#include "GuiDriver.h"

#include <commctrl.h>

#include <cstdio>
#include <iterator>
#include <vector>

const wchar_t MainWindowCaption[] = L"Járóbeteg jelentésállomány konvertáló - 2024";
const wchar_t ButtonCaption[] = L"Jelentés állomány megnyitátsa";

namespace {

constexpr DWORD PollMilliseconds = 100;
constexpr UINT SendTimeoutMilliseconds = 5000;
constexpr int FileNameEditId = 0x480;  // Wine's item dialog; on Windows the edit sits inside combo 0x47C
constexpr int FileNameComboId = 0x47C;
constexpr int FileTypeComboId = 0x470;
constexpr int MessageBoxTextId = 0xFFFF;

LRESULT SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, SendTimeoutMilliseconds, &result);
    return static_cast<LRESULT>(result);
}

struct WindowSearch {
    DWORD processId;
    std::function<bool(HWND)> matches;
    HWND found;
};

BOOL CALLBACK CheckTopLevelWindow(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == search->processId && IsWindowVisible(window) && search->matches(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindTopLevel(DWORD processId, const std::function<bool(HWND)>& matches)
{
    WindowSearch search{processId, matches, nullptr};
    EnumWindows(CheckTopLevelWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring ClassName(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

HWND FileNameBox(HWND dialog)
{
    if (HWND edit = GetDlgItem(dialog, FileNameEditId)) {
        return edit;
    }
    if (HWND combo = GetDlgItem(dialog, FileNameComboId)) {
        return FindWindowExW(combo, nullptr, L"Edit", nullptr);
    }
    return nullptr;
}

}  // namespace

bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) {
            return true;
        }
        if (GetTickCount() - start >= timeoutMs) {
            return false;
        }
        Sleep(PollMilliseconds);
    }
}

std::wstring JaroKonvExePath()
{
    wchar_t fromEnvironment[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"JAROKONV_EXE", fromEnvironment, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        return fromEnvironment;
    }
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"JaroKonv.exe";
}

JaroKonvProcess::JaroKonvProcess(const std::wstring& workingFolder, WORD showCommand)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showCommand;
    PROCESS_INFORMATION info{};
    std::wstring commandLine = L"\"" + JaroKonvExePath() + L"\"";
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, workingFolder.c_str(), &startup,
                        &info)) {
        return;
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    processId_ = info.dwProcessId;
    WaitFor([this] {
        mainWindow_ = FindTopLevel(processId_, [](HWND window) {
            wchar_t caption[256] = {};
            GetWindowTextW(window, caption, 256);
            return ClassName(window) != L"#32770" && std::wstring(caption) == MainWindowCaption;
        });
        return mainWindow_ != nullptr;
    });
}

JaroKonvProcess::~JaroKonvProcess()
{
    if (process_ == nullptr) {
        return;
    }
    if (Running()) {
        TerminateProcess(process_, 99);
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
}

bool JaroKonvProcess::Running() const
{
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool JaroKonvProcess::WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) const
{
    bool exited = false;
    const bool held = ::WaitFor(
        [&] {
            if (condition()) {
                return true;
            }
            exited = !Running();
            return exited;
        },
        timeoutMs);
    return held && !exited;
}

HWND JaroKonvProcess::FindOwnedDialog(bool messageBox) const
{
    return FindTopLevel(processId_, [&](HWND window) {
        return GetWindow(window, GW_OWNER) == mainWindow_ && ClassName(window) == L"#32770" &&
               IsWindowEnabled(window) && (GetDlgItem(window, MessageBoxTextId) != nullptr) == messageBox;
    });
}

HWND JaroKonvProcess::WaitForOpenDialog(DWORD timeoutMs) const
{
    HWND dialog = nullptr;
    WaitFor([&] { return (dialog = FindOwnedDialog(false)) != nullptr && FileNameBox(dialog) != nullptr; }, timeoutMs);
    return dialog;
}

HWND JaroKonvProcess::WaitForMessageBox(DWORD timeoutMs) const
{
    HWND box = nullptr;
    WaitFor([&] { return (box = FindOwnedDialog(true)) != nullptr; }, timeoutMs);
    return box;
}

bool JaroKonvProcess::NoDialogOpen() const
{
    return FindOwnedDialog(false) == nullptr && FindOwnedDialog(true) == nullptr;
}

int JaroKonvProcess::OpenDialogCount() const
{
    int count = 0;
    FindTopLevel(processId_, [&](HWND window) {
        if (GetWindow(window, GW_OWNER) == mainWindow_ && ClassName(window) == L"#32770" &&
            GetDlgItem(window, MessageBoxTextId) == nullptr && FileNameBox(window) != nullptr) {
            ++count;
        }
        return false;  // on to the next window
    });
    return count;
}

bool JaroKonvProcess::WaitForExit(DWORD timeoutMs, DWORD& exitCode) const
{
    if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
        return false;
    }
    GetExitCodeProcess(process_, &exitCode);
    return true;
}

bool JaroKonvProcess::Settle() const
{
    DWORD_PTR result = 0;
    // A sent message is answered only from a message loop, after what was posted before it has been taken.
    for (int round = 0; round < 2; ++round) {
        if (!SendMessageTimeoutW(mainWindow_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, SendTimeoutMilliseconds, &result)) {
            return false;
        }
    }
    return true;
}

void PostPressAndRelease(HWND window, POINT press, POINT release)
{
    PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(press.x, press.y));
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    if (press.x != release.x || press.y != release.y) {
        PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(release.x, release.y));
    }
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
}

bool SendRealClick(HWND window, POINT at)
{
    SetForegroundWindow(window);
    POINT screen = at;
    ClientToScreen(window, &screen);
    if (!SetCursorPos(screen.x, screen.y)) {
        return false;
    }
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return SendInput(2, inputs, sizeof(INPUT)) == 2;
}

bool SendRealKeys(HWND window, std::initializer_list<WORD> keys)
{
    // Keys go to the foreground window, and another process's request for it takes effect later: under load
    // the first keys could reach the window that had it before.
    const bool inFront = WaitFor(
        [window] {
            SetForegroundWindow(window);
            return GetForegroundWindow() == window;
        },
        5000);
    if (!inFront)
        return false;
    std::vector<INPUT> inputs;
    for (const WORD key : keys) {
        INPUT press{};
        press.type = INPUT_KEYBOARD;
        press.ki.wVk = key;
        inputs.push_back(press);
    }
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        INPUT release{};
        release.type = INPUT_KEYBOARD;
        release.ki.wVk = *key;
        release.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(release);
    }
    const UINT count = static_cast<UINT>(inputs.size());
    return SendInput(count, inputs.data(), sizeof(INPUT)) == count;
}

namespace {

// Repeat count 1 and the scan code in bits 16 to 23; bit 30 set when the key was down before, bit 31 for
// a release.
LPARAM KeyData(WORD key, bool wasDown, bool release)
{
    const DWORD scanCode = MapVirtualKeyW(key, MAPVK_VK_TO_VSC) & 0xFF;
    const DWORD data = 1u | (scanCode << 16) | (wasDown ? 1u << 30 : 0u) | (release ? 1u << 31 : 0u);
    return static_cast<LPARAM>(data);
}

}  // namespace

void PostKeyDown(HWND window, WORD key, bool repeat)
{
    PostMessageW(window, WM_KEYDOWN, key, KeyData(key, repeat, false));
}

void PostKeyUp(HWND window, WORD key) { PostMessageW(window, WM_KEYUP, key, KeyData(key, true, true)); }

std::wstring DialogFileName(HWND dialog)
{
    const HWND box = FileNameBox(dialog);
    return box != nullptr ? WindowText(box) : L"<no file-name box>";
}

void SetDialogFileName(HWND dialog, const std::wstring& typedName)
{
    SendWithTimeout(FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typedName.c_str()));
}

void ChooseInDialog(HWND dialog, const std::wstring& typedName)
{
    SetDialogFileName(dialog, typedName);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

void CancelDialog(HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }

int DialogFileTypeIndex(HWND dialog)
{
    const HWND combo = GetDlgItem(dialog, FileTypeComboId);
    return combo != nullptr ? static_cast<int>(SendWithTimeout(combo, CB_GETCURSEL, 0, 0)) : -1;
}

void SelectDialogFileType(HWND dialog, int index)
{
    const HWND combo = GetDlgItem(dialog, FileTypeComboId);
    SendWithTimeout(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // What the combo box tells its dialog when the user picks an entry.
    SendWithTimeout(dialog, WM_COMMAND, MAKEWPARAM(FileTypeComboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

bool ConvertThroughWindow(const JaroKonvProcess& app, const std::wstring& typedName)
{
    if (app.MainWindow() == nullptr) {
        std::fputs("the window did not appear\n", stderr);
        return false;
    }
    PostClick(app.MainWindow(), ButtonDesignCentre);
    const HWND dialog = app.WaitForOpenDialog();
    if (dialog == nullptr) {
        std::fputs("the open dialog did not appear\n", stderr);
        return false;
    }
    ChooseInDialog(dialog, typedName);
    return true;
}

std::wstring MessageBoxText(HWND box) { return WindowText(GetDlgItem(box, MessageBoxTextId)); }

void CloseMessageBox(HWND box) { PostMessageW(box, WM_COMMAND, IDOK, 0); }

HWND FindChild(HWND parent, const wchar_t* className) { return FindWindowExW(parent, nullptr, className, nullptr); }

std::wstring WindowText(HWND window)
{
    const auto length = static_cast<std::size_t>(SendWithTimeout(window, WM_GETTEXTLENGTH, 0, 0));
    std::vector<wchar_t> text(length + 1, L'\0');
    SendWithTimeout(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return std::wstring(text.data());
}

int ProgressPosition(HWND bar) { return static_cast<int>(SendWithTimeout(bar, PBM_GETPOS, 0, 0)); }

int ProgressMaximum(HWND bar) { return static_cast<int>(SendWithTimeout(bar, PBM_GETRANGE, FALSE, 0)); }

int ProgressMinimum(HWND bar) { return static_cast<int>(SendWithTimeout(bar, PBM_GETRANGE, TRUE, 0)); }

RECT ChildRect(HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

SIZE ClientSize(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    return SIZE{client.right, client.bottom};
}
