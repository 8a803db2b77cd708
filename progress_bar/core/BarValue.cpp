#include "progress_bar/core/BarValue.h"

#include <cmath>

int32_t WholePercent(double fraction) {
    if (!(fraction > 0)) {
        return 0;
    }
    if (fraction >= 1) {
        return 100;
    }
    // A fraction that is a whole percentage in decimal may lie just below it
    // in binary (0.29 * 100 is 28.999...): a millionth of a percent tips it.
    return static_cast<int32_t>(std::floor(fraction * 100 + 1e-6));
}

std::wstring PercentText(double fraction) {
    // By hand: std::to_wstring would bring the C library's wide printf into
    // the program for three digits.
    const int32_t percent = WholePercent(fraction);
    std::wstring text;
    if (percent >= 100) {
        text += static_cast<wchar_t>(L'0' + percent / 100);
    }
    if (percent >= 10) {
        text += static_cast<wchar_t>(L'0' + percent / 10 % 10);
    }
    text += static_cast<wchar_t>(L'0' + percent % 10);
    return text + L"%";
}
