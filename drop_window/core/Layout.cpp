#include "drop_window/core/Layout.h"

#include <algorithm>

namespace {

// Rounds a / b to the nearest whole number, halves away from zero (as MulDiv).
int32_t RoundedDivide(int64_t a, int64_t b) {
    return static_cast<int32_t>(a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b));
}

} // namespace

int32_t TwipsToPixels(int32_t twips, int32_t dpi) {
    return RoundedDivide(static_cast<int64_t>(twips) * dpi, 1440);
}

PixelRect ToPixels(const TwipRect& twips, int32_t dpi) {
    return {TwipsToPixels(twips.Left, dpi), TwipsToPixels(twips.Top, dpi),
            TwipsToPixels(twips.Width, dpi), TwipsToPixels(twips.Height, dpi)};
}

PixelRect ControlRect(Control control, int32_t dpi) {
    return ToPixels(kControlTwips[static_cast<int>(control)], dpi);
}

PixelRect FittedControlRect(Control control, int32_t dpi, int32_t captionWidth) {
    PixelRect place = ControlRect(control, dpi);
    if (captionWidth <= place.Width) {
        return place;
    }
    const PixelRect frame = ControlRect(Control::Drop, dpi);
    const int32_t widest = frame.Left + frame.Width - place.Left;
    place.Width = std::max(place.Width, std::min(captionWidth, widest));
    return place;
}

bool ShownIn(Control control, WindowLayout layout) {
    switch (control) {
    case Control::Opt2Pass:
    case Control::OptOverwrite:
        return true;
    case Control::Drop:
        return layout == WindowLayout::Idle;
    default:
        return layout == WindowLayout::Busy;
    }
}

int32_t FontHeightPixels(int32_t dpi) {
    return RoundedDivide(static_cast<int64_t>(825) * dpi, 7200);
}
