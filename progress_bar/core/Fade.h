#pragma once
// The colours of the progress bar, apart from any drawing: the horizontal fade
// column by column and the number of columns the done part covers. Colour
// values have the layout of a Win32 COLORREF: red in the low byte, then green,
// then blue, the top byte 0.

#include <cstdint>
#include <vector>

using ColorValue = uint32_t;

// Each channel clamped to 0..255: red + green * 256 + blue * 65536.
ColorValue MakeColor(int32_t red, int32_t green, int32_t blue);

inline int32_t RedOf(ColorValue color) {
    return static_cast<int32_t>(color & 0xFF);
}
inline int32_t GreenOf(ColorValue color) {
    return static_cast<int32_t>((color >> 8) & 0xFF);
}
inline int32_t BlueOf(ColorValue color) {
    return static_cast<int32_t>((color >> 16) & 0xFF);
}

// The colour of every column of a fade from `startColor` (column 0) towards
// `endColor` over `width` columns; empty for a width of 0 or less. Column i
// sits at t = i / width in single precision and each channel is start +
// (difference * t) rounded half to even, so t never reaches 1 and the last
// column reaches the end colour only where the rounding carries it there.
std::vector<ColorValue> FadeColumns(ColorValue startColor, ColorValue endColor, int32_t width);

// Columns of the done part of a bar `barWidth` pixels wide: barWidth *
// fraction rounded half to even, with the fraction clamped to 0..1 and a NaN
// counted as 0.
int32_t DoneColumns(int32_t barWidth, double fraction);
