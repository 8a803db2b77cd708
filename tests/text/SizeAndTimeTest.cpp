// Sizes and times as the status box writes them.

#include "text/SizeAndTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(FormatSize, ChoosesTheUnitBeforeRounding) {
    const struct {
        double Bytes;
        const wchar_t* Text;
    } cases[] = {
        {1023, L"1023 B"},       {1024, L"1 KB"},       {1536, L"1.5 KB"},
        {1048576, L"1 MB"},      {1048575, L"1024 KB"}, {1023.5, L"1023.5 B"},
        {12940000, L"12.34 MB"}, {0, L"0 B"},           {1e300, nullptr},
    };
    for (const auto& c : cases) {
        if (c.Text != nullptr) {
            EXPECT_EQ(FormatSize(c.Bytes, L"."), c.Text) << c.Bytes;
        } else {
            EXPECT_NE(FormatSize(c.Bytes, L".").find(L" MB"), std::wstring::npos);
        }
    }
    EXPECT_EQ(FormatSize(1536, L","), L"1,5 KB");
    EXPECT_EQ(FormatSize(1023.5, L","), L"1023,5 B");
}

// Whole seconds, truncated; a time remaining below zero (an encoder's
// estimate overshooting near the end) shows as none left.
TEST(FormatTime, TruncatesToWholeSecondsAndShowsNothingBelowZero) {
    const struct {
        int32_t Milliseconds;
        const wchar_t* Text;
    } cases[] = {
        {std::numeric_limits<int32_t>::min(), L"0:00:00"},
        {-3723000, L"0:00:00"},
        {-1000, L"0:00:00"},
        {-999, L"0:00:00"},
        {-1, L"0:00:00"},
        {0, L"0:00:00"},
        {999, L"0:00:00"},
        {1000, L"0:00:01"},
        {59999, L"0:00:59"},
        {60000, L"0:01:00"},
        {3599999, L"0:59:59"},
        {3723000, L"1:02:03"},
        {36000000, L"10:00:00"},
        {std::numeric_limits<int32_t>::max(), L"596:31:23"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatTime(c.Milliseconds), c.Text) << c.Milliseconds;
    }
}

} // namespace
