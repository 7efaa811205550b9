#include "TerminalProgress.h"

#include "ConsoleText.h"

#include <algorithm>

namespace {

const int BarWidth = 40;
// "[" + bar + "] " + "100%"
const int DrawnWidth = BarWidth + 7;

}  // namespace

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

    const int filled = percent * BarWidth / 100;
    NativeString text = NATIVE_TEXT("\r[");
    text.append(filled, NATIVE_TEXT('#'));
    text.append(BarWidth - filled, NATIVE_TEXT('.'));
    text += NATIVE_TEXT("] ");
    const NativeString digits = FromUtf8(std::to_string(percent));
    text.append(3 - digits.size(), NATIVE_TEXT(' '));
    text += digits + NATIVE_TEXT("%");
    WriteText(StandardStream::Error, text);
    drawn_ = true;
}

void TerminalProgress::Clear()
{
    if (!drawn_) {
        return;
    }
    NativeString text = NATIVE_TEXT("\r");
    text.append(DrawnWidth, NATIVE_TEXT(' '));
    text += NATIVE_TEXT("\r");
    WriteText(StandardStream::Error, text);
    drawn_ = false;
}
