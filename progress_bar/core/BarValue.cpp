#include "progress_bar/core/BarValue.h"

#include "text/NumberWriters.h"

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
    return IntegerText(WholePercent(fraction)) + L"%";
}
