#pragma once
// The two-part progress bar: a fade fixed to the bar's full width, uncovered
// from the left over a light solid background. The picture control is a child
// window of the class registered here; it keeps a persistent image, an
// off-screen bitmap that SetProgress draws into and WM_PAINT copies out.
// Assistive technology sees it as a progress bar named by its window text
// (BarAccessible.h).

#include "progress_bar/clsBitmap.h"

#include <windows.h>

#include <cstdint>

// Window class of the picture control: a child window, which the window's
// controls make with a sunken edge and its name for assistive technology as
// its text, and show with the rest of them (drop_window/MainControls).
extern const wchar_t kProgressBarClass[];

// Registers kProgressBarClass for `instance`; true when it is registered
// (also when it already was).
bool RegisterProgressBarClass(HINSTANCE instance);

// Colours of the two parts: the fade of the part done runs from its start at
// the left to its end at the right; the part still to do is one light colour.
extern const ColorValue kBarFadeStart;
extern const ColorValue kBarFadeEnd;
extern const ColorValue kBarRemainingColor;

class ProgressBar {
  public:
    ProgressBar() = default;
    // Detaches from the control, which then paints its background only.
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Measures the control's client area and builds BarDone, BarRemaining and
    // the persistent image at that size, which is drawn at the last fraction
    // given (0 at first) and refreshed. Call again after the control was
    // resized (a DPI change); everything is rebuilt at the new size.
    void SetUp(HWND picture);

    // Draws the bar at `fraction` (below 0 and NaN count as 0, above 1 as 1)
    // into the persistent image, and shows it. Only the columns that change
    // are copied and repainted; a fraction that lands on the same column as
    // the last costs nothing. A change of its whole percentage is announced
    // to assistive technology.
    void SetProgress(double fraction) { Draw(fraction, true); }

    int32_t BarWidth() const { return barWidth_; }
    int32_t BarHeight() const { return barHeight_; }
    const clsBitmap& BarDone() const { return barDone_; }
    const clsBitmap& BarRemaining() const { return barRemaining_; }
    // The fraction last given to the bar that draws `picture`; 0 when none does.
    static double FractionShownBy(HWND picture);

  protected:
    // SetProgress, which shows the drawing only if `refreshNow`; the tests
    // draw without showing to see that the image and the screen stay apart.
    void Draw(double fraction, bool refreshNow);
    // Shows the persistent image on screen now.
    void Refresh();

  private:
    friend bool RegisterProgressBarClass(HINSTANCE instance);
    friend struct ProgressBarAccess; // the tests' look at the image and the control

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Copies the persistent image onto `dc`; what it does not cover gets the
    // dialog colour.
    void Paint(HDC dc, const RECT& area) const;
    void Detach();
    // Widens the columns drawn into the image but not yet shown.
    void Unshown(int32_t from, int32_t to);

    HWND picture_ = nullptr;
    int32_t barWidth_ = 0;
    int32_t barHeight_ = 0;
    double fraction_ = 0.0;
    int32_t imageDone_ = -1;  // done columns in the image; -1 before the first drawing
    int32_t unshownFrom_ = 0; // columns drawn into the image since the screen last showed them
    int32_t unshownTo_ = 0;
    clsBitmap barDone_;
    clsBitmap barRemaining_;
    clsBitmap image_;
};
