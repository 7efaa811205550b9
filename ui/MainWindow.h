#ifndef JAROKONV_MAIN_WINDOW_H
#define JAROKONV_MAIN_WINDOW_H

#include "AccessibleClient.h"
#include "OpenDialog.h"
#include "ProgressBar.h"
#include "ProgressBarSink.h"
#include "SpeedButton.h"
#include "StaticText.h"
#include "Window.h"

#include <windows.h>

#include <memory>

// The program's only window: a progress bar, the button that converts a report file, and a status text.
class MainWindow : public Window {
public:
    MainWindow();
    ~MainWindow() override;

    // Creates the window and its controls at the dots per inch of its monitor (not yet shown).
    bool Create(HINSTANCE instance);

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Asks for a report file and converts it, with the bar showing the progress and the status text the outcome.
    void OnConvertClick();

    // Places the controls and sets the font for `dpi`.
    void ApplyLayout(UINT dpi);
    void OnDpiChanged(UINT dpi, const RECT& suggestedWindow);
    void OnPaint();
    // Screen readers that still hold an object of the window answer without the button from now on.
    void DisconnectReaders();

    ProgressBar progressBar_;
    SpeedButton convertButton_;
    StaticText statusText_;
    OpenDialog openDialog_;

    ProgressBarSink progress_;
    HFONT font_ = nullptr;
    std::shared_ptr<AccessibleButtonLink> accessibleButton_;  // made at a reader's first request
};

#endif
