#include "progress_bar/core/BarValue.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

TEST(BarValue, WholePercentRoundedDownAndClampedAsDrawn) {
    const struct {
        double Fraction;
        const wchar_t* Text;
    } cases[] = {
        {0, L"0%"},
        {0.5564, L"55%"},
        {0.56, L"56%"},
        {0.29, L"29%"}, // 28.999... in binary
        {0.57, L"57%"},
        {0.999, L"99%"},
        {0.9999999, L"99%"}, // short of 1 by far more than binary error: not done
        {1, L"100%"},
        {-0.25, L"0%"},
        {1.5, L"100%"},
        {1e-9, L"0%"},
        {std::numeric_limits<double>::quiet_NaN(), L"0%"},
        {std::numeric_limits<double>::infinity(), L"100%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentText(c.Fraction), c.Text) << c.Fraction;
    }
    // Every whole percentage comes out as itself, many of them lying just below
    // it in binary.
    for (int percent = 0; percent <= 100; ++percent) {
        EXPECT_EQ(PercentText(percent / 100.0), std::to_wstring(percent) + L"%") << percent;
    }
    // Every whole percentage of a run's frames comes out as itself.
    for (int frame = 0; frame <= 1000; frame += 10) {
        EXPECT_EQ(WholePercent(frame / 1000.0), frame / 10) << frame;
    }
}

} // namespace
