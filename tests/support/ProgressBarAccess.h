#pragma once
// The tests' look at what the bar keeps, which the product never hands out.

#include "progress_bar/ProgressBar.h"

#include <windows.h>

struct ProgressBarAccess {
    // What the control shows, BarWidth x BarHeight.
    static const clsBitmap& Image(const ProgressBar& bar) { return bar.image_; }
    // The control the bar draws, or nullptr once it let go.
    static HWND Picture(const ProgressBar& bar) { return bar.picture_; }
};

// A bar that the tests can also draw without showing, and then show.
class TestProgressBar : public ProgressBar {
  public:
    void SetProgress(double fraction, bool refreshNow = true) { Draw(fraction, refreshNow); }
    using ProgressBar::Refresh;
};
