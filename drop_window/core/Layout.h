#pragma once
// Where the main window's controls stand, in twips (1/1440 inch), and their
// conversion to pixels at a given DPI (15 twips a pixel at 96 DPI).

#include <cstdint>

struct TwipRect {
    int32_t Left, Top, Width, Height;
};

struct PixelRect {
    int32_t Left, Top, Width, Height;
};

enum class Control { Opt2Pass, OptOverwrite, Drop, Stop, Status, Progress, Count };

// The client area of the window.
constexpr TwipRect kClientTwips{0, 0, 3375, 3135};

constexpr TwipRect kControlTwips[] = {
    {120, 120, 1575, 255},   // chkOpt_2Pass
    {120, 420, 2235, 255},   // chkOpt_Overwrite
    {120, 780, 3135, 2235},  // fraDrop
    {1320, 960, 735, 315},   // cmdStop
    {120, 1380, 3135, 1275}, // txtStatus
    {120, 2760, 3135, 255},  // picProgress
};

// Twips to pixels, rounded to the nearest pixel.
int32_t TwipsToPixels(int32_t twips, int32_t dpi);
PixelRect ToPixels(const TwipRect& twips, int32_t dpi);
PixelRect ControlRect(Control control, int32_t dpi);
// The place of a control whose caption needs `captionWidth` pixels at `dpi`
// (its text in the control's font and what stands beside it, such as a check
// box's glyph): the twip place wherever the caption fits, otherwise as wide
// as the caption needs, but never past the frame's right edge, which keeps
// the window's margin. Text does not scale exactly with the DPI (hinting, a
// font a little wider than the one the twips were made for).
PixelRect FittedControlRect(Control control, int32_t dpi, int32_t captionWidth);

// The two layouts: idle shows the options and the drop frame; busy shows the
// options, Stop, the status box and the bar in the frame's place.
enum class WindowLayout { Idle, Busy };
bool ShownIn(Control control, WindowLayout layout);

// The window font, Tahoma 8.25 pt, as a character height in pixels.
int32_t FontHeightPixels(int32_t dpi);
