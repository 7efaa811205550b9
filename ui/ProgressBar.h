#ifndef JAROKONV_PROGRESS_BAR_H
#define JAROKONV_PROGRESS_BAR_H

#include "ChildControl.h"

// A horizontal, segmented progress bar (version 6 common controls) whose range starts at 0. It remembers
// what it holds, so that unchanged values are never sent to the control again.
class ProgressBar : public ChildControl {
public:
    // Starts with the range 0 to 100 and position 0.
    bool Create(HWND parent, int id);

    int Maximum() const { return maximum_; }
    int Position() const { return position_; }

    // The control keeps its position within the range, and so does this object.
    void SetMaximum(int maximum);
    void SetPosition(int position);

    // `position` held within the range 0 to Maximum(): the one place where progress is clamped.
    int Clamped(int position) const;

private:
    int maximum_ = 100;
    int position_ = 0;
};

#endif
