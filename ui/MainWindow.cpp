#include "MainWindow.h"

#include "run/ConvertReportFile.h"
#include "Dpi.h"
#include "Layout.h"
#include "PathNames.h"
#include "WindowTexts.h"

#include <optional>
#include <string>

namespace {

constexpr DWORD WindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD WindowExStyle = 0;
constexpr int ProgressBarId = 1;
constexpr int StatusTextId = 2;

// Leaves the exact position of the run in the bar when the run ends, also when it ends with a failure.
class ShowExactProgressAtEnd {
public:
    explicit ShowExactProgressAtEnd(ProgressBarSink& progress) : progress_(progress) {}
    ~ShowExactProgressAtEnd() { progress_.ShowExactPosition(); }
    ShowExactProgressAtEnd(const ShowExactProgressAtEnd&) = delete;
    ShowExactProgressAtEnd& operator=(const ShowExactProgressAtEnd&) = delete;

private:
    ProgressBarSink& progress_;
};

}  // namespace

MainWindow::MainWindow() : convertButton_([this] { OnConvertClick(); }), progress_(progressBar_) {}

MainWindow::~MainWindow()
{
    DisconnectReaders();
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
}

bool MainWindow::Create(HINSTANCE instance)
{
    const HICON icon = LoadIconW(instance, L"MAINICON");
    const HICON smallIcon = static_cast<HICON>(
        LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    // The window class keeps the name that scripts and tools outside the program find the window by.
    const ClassDescription windowClass{L"TForm1", icon, smallIcon, GetSysColorBrush(COLOR_BTNFACE)};
    if (!CreateTopLevel(instance, windowClass, WindowText::Caption, WindowStyle, WindowExStyle)) {
        return false;
    }
    if (!progressBar_.Create(Handle(), ProgressBarId) || !statusText_.Create(Handle(), StatusTextId)) {
        return false;
    }
    convertButton_.Attach(Handle(), WindowText::ButtonCaption);

    // The window is placed where the system puts new windows; its size follows its monitor.
    const UINT dpi = DpiForWindow(Handle());
    ApplyLayout(dpi);
    const SIZE size =
        WindowSizeForClient(ScaleForDpi(MainWindowLayout.clientWidth, dpi),
                            ScaleForDpi(MainWindowLayout.clientHeight, dpi), WindowStyle, WindowExStyle, dpi);
    SetWindowPos(Handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void MainWindow::ApplyLayout(UINT dpi)
{
    const HFONT font = CreateFontW(ScaleForDpi(MainWindowLayout.fontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                   FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, WindowText::FontFace);
    progressBar_.SetBounds(ScaleBox(MainWindowLayout.progressBar, dpi));
    convertButton_.SetBounds(ScaleBox(MainWindowLayout.button, dpi));
    statusText_.SetBounds(ScaleBox(MainWindowLayout.statusText, dpi));
    statusText_.SetFont(font);
    convertButton_.SetFont(font);

    // The old font goes only once nothing uses it any more.
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
    font_ = font;
}

void MainWindow::OnDpiChanged(UINT dpi, const RECT& suggestedWindow)
{
    ApplyLayout(dpi);
    SetWindowPos(Handle(), nullptr, suggestedWindow.left, suggestedWindow.top,
                 suggestedWindow.right - suggestedWindow.left, suggestedWindow.bottom - suggestedWindow.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::OnPaint()
{
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(Handle(), &paint);
    convertButton_.Paint(dc);
    EndPaint(Handle(), &paint);
}

void MainWindow::DisconnectReaders()
{
    if (accessibleButton_) {
        accessibleButton_->button = nullptr;
    }
}

void MainWindow::OnConvertClick()
{
    const std::optional<std::wstring> path = openDialog_.Execute(Handle());
    if (!path) {
        return;
    }
    statusText_.SetText(L"");
    {
        ShowExactProgressAtEnd showExactProgress(progress_);
        // A link chosen in the dialog stands for the file it points to: that file is converted where it
        // lives, never copied beside the link.
        ConvertOptions options;
        options.followLinks = true;
        RunBlocks blocks;
        ConvertReportFile(*path, progress_, blocks, options);
    }
    statusText_.SetText(WindowText::Completion(NameAfterLastBackslashOrColon(*path)));
    progress_.ShowFull();
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (convertButton_.HandleMouseMessage(message, lParam)) {
        return 0;
    }
    // A key posted to the window, or queued before a dialog of ours disabled it, still reaches it through the
    // dialog's message loop: a disabled window takes no keys.
    if (IsWindowEnabled(Handle()) && convertButton_.HandleKeyMessage(message, wParam, lParam)) {
        return 0;
    }
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;

    case WM_CTLCOLORSTATIC: {
        // The status text shows the window's own background: it looks transparent.
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }

    case WM_THEMECHANGED:
        convertButton_.ReloadTheme();
        return 0;

    case WmDpiChanged:
        if (lParam != 0) {
            OnDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        }
        return 0;

    case WM_CLOSE:
        // A run in progress goes on to its end (and its error box, if any); the window goes after it.
        DestroyWhenIdle();
        return 0;

    case WM_GETOBJECT:
        // lParam is a DWORD: compared as one, whatever the width of LPARAM.
        if (static_cast<DWORD>(lParam) == static_cast<DWORD>(OBJID_CLIENT)) {
            if (!accessibleButton_) {
                accessibleButton_ = std::make_shared<AccessibleButtonLink>(AccessibleButtonLink{&convertButton_});
            }
            if (const LRESULT answer = AccessibleClientResult(Handle(), wParam, accessibleButton_)) {
                return answer;
            }
        }
        return Window::HandleMessage(message, wParam, lParam);

    case WmPressButton:
        // A reader's default action for the button. Posted, it may arrive while a dialog of ours has the
        // window disabled: a click could not reach the button then, and neither does this.
        if (IsWindowEnabled(Handle())) {
            OnConvertClick();
        }
        return 0;

    case WM_DESTROY:
        DisconnectReaders();
        PostQuitMessage(0);
        return 0;

    default:
        return Window::HandleMessage(message, wParam, lParam);
    }
}
