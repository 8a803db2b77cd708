#include "progress_bar/core/Fade.h"

#include <cmath>

namespace {

// A round trip through memory drops the excess precision that x87 code (a
// 32-bit GCC build) may otherwise carry, so every build computes the fade in
// true single precision and rounds the bar's column count from a true double.
float AsSingle(float value) {
    volatile float stored = value;
    return stored;
}

double AsDouble(double value) {
    volatile double stored = value;
    return stored;
}

int32_t Clamp255(int32_t channel) {
    if (channel < 0) {
        return 0;
    }
    return channel > 255 ? 255 : channel;
}

} // namespace

ColorValue MakeColor(int32_t red, int32_t green, int32_t blue) {
    return static_cast<ColorValue>(Clamp255(red)) |
           (static_cast<ColorValue>(Clamp255(green)) << 8) |
           (static_cast<ColorValue>(Clamp255(blue)) << 16);
}

std::vector<ColorValue> FadeColumns(ColorValue startColor, ColorValue endColor, int32_t width) {
    std::vector<ColorValue> columns;
    if (width <= 0) {
        return columns;
    }
    columns.reserve(static_cast<std::size_t>(width));
    const int32_t startRed = RedOf(startColor);
    const int32_t startGreen = GreenOf(startColor);
    const int32_t startBlue = BlueOf(startColor);
    const float diffRed = static_cast<float>(RedOf(endColor) - startRed);
    const float diffGreen = static_cast<float>(GreenOf(endColor) - startGreen);
    const float diffBlue = static_cast<float>(BlueOf(endColor) - startBlue);
    const float widthSingle = static_cast<float>(width);
    // std::nearbyint rounds in the default mode, to nearest with halves to even.
    const auto step = [](float difference, float t) {
        return static_cast<int32_t>(std::nearbyint(AsSingle(difference * t)));
    };
    for (int32_t i = 0; i < width; ++i) {
        const float t = AsSingle(static_cast<float>(i) / widthSingle);
        columns.push_back(MakeColor(startRed + step(diffRed, t), startGreen + step(diffGreen, t),
                                    startBlue + step(diffBlue, t)));
    }
    return columns;
}

int32_t DoneColumns(int32_t barWidth, double fraction) {
    // Written so that NaN fails both comparisons and lands on 0.
    if (!(fraction > 0.0)) {
        fraction = 0.0;
    } else if (fraction > 1.0) {
        fraction = 1.0;
    }
    return static_cast<int32_t>(std::nearbyint(AsDouble(barWidth * fraction)));
}
