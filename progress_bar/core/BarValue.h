#pragma once
// The bar's value as assistive technology reads it: the whole percentage of
// the fraction it shows, as Windows' own progress bars give it ("56%").

#include <cstdint>
#include <string>

// 0 to 100, rounded down, so that 100 means done; below 0 and NaN count as
// 0, above 1 as 1, as the bar draws them.
int32_t WholePercent(double fraction);
// "56%".
std::wstring PercentText(double fraction);
