#include "TerminalProgress.h"

#include "ConsoleText.h"
#include "Interruption.h"

#include <algorithm>
#include <string>

namespace {

const std::size_t WidestBar = 40;
const std::size_t NarrowestBar = 10;
const std::size_t PercentWidth = 4;   // "100%"
const std::size_t BarFrameWidth = 3;  // "[" + bar + "] "

// The width of a bar line that fits `columns`, label included: the bar shrinks to fit, or goes when
// it would be shorter than a few characters; 0 when not even the label and the percentage fit.
// Returns the number of bar characters in `barWidth` (0: no bar).
std::size_t FittingBarLine(std::size_t columns, std::size_t labelWidth, std::size_t& barWidth)
{
    // The last column stays free: a character written there would make some terminals move on a line.
    const std::size_t usable = columns > 0 ? columns - 1 : 0;
    barWidth = 0;
    if (usable < labelWidth + PercentWidth)
        return 0;
    const std::size_t room = usable - labelWidth - PercentWidth;
    if (room >= BarFrameWidth + NarrowestBar)
        barWidth = std::min(WidestBar, room - BarFrameWidth);
    return labelWidth + PercentWidth + (barWidth > 0 ? BarFrameWidth + barWidth : 0);
}

}  // namespace

void TerminalProgress::YieldAfterLine() { ThrowIfInterrupted(); }

void TerminalProgress::StopIfAsked() { ThrowIfInterrupted(); }

TerminalProgress::TerminalProgress(bool enabled, std::size_t fileNumber, std::size_t fileCount) : enabled_(enabled)
{
    if (fileNumber > 0)
        label_ = FromUtf8("(" + std::to_string(fileNumber) + "/" + std::to_string(fileCount) + ") ");
}

void TerminalProgress::SetMaximum(int maximum)
{
    maximum_ = maximum;
    shownPercent_ = -1;
    // A file too small for a maximum (under 128 bytes) converts in an instant: nothing worth drawing.
    nextRedrawPosition_ = (enabled_ && maximum > 0) ? INT_MIN : INT_MAX;
    if (nextRedrawPosition_ == INT_MIN) {
        Redraw(0);
    }
}

void TerminalProgress::Redraw(int position)
{
    const long long maximum = maximum_;
    const int percent = static_cast<int>(std::min<long long>(100, std::max(0, position) * 100LL / maximum));
    // The smallest position that shows the next percentage: ceil((percent + 1) * maximum / 100).
    const long long next = ((percent + 1) * maximum + 99) / 100;
    nextRedrawPosition_ = (percent >= 100 || next > INT_MAX) ? INT_MAX : static_cast<int>(next);
    if (percent == shownPercent_) {
        return;
    }
    shownPercent_ = percent;

    // Asked at every redraw: the terminal may have been made narrower since the last one.
    std::size_t barWidth = 0;
    const std::size_t width = FittingBarLine(TerminalColumns(StandardStream::Error), label_.size(), barWidth);
    NativeString text = NATIVE_TEXT("\r");
    if (width > 0) {
        text += label_;
        if (barWidth > 0) {
            const std::size_t filled = static_cast<std::size_t>(percent) * barWidth / 100;
            text += NATIVE_TEXT("[");
            text.append(filled, NATIVE_TEXT('#'));
            text.append(barWidth - filled, NATIVE_TEXT('.'));
            text += NATIVE_TEXT("] ");
        }
        const NativeString digits = NumberText(percent);
        text.append(3 - digits.size(), NATIVE_TEXT(' '));
        text += digits + NATIVE_TEXT("%");
    }
    WriteText(StandardStream::Error, text);
    drawnWidth_ = std::max(drawnWidth_, width);
    drawn_ = true;
}

void TerminalProgress::Clear()
{
    if (!drawn_) {
        return;
    }
    // Never wider than the terminal is now: a blank in its last column could start a line of its own.
    const std::size_t columns = TerminalColumns(StandardStream::Error);
    NativeString text = NATIVE_TEXT("\r");
    text.append(std::min(drawnWidth_, columns > 0 ? columns - 1 : 0), NATIVE_TEXT(' '));
    text += NATIVE_TEXT("\r");
    WriteText(StandardStream::Error, text);
    drawn_ = false;
}
