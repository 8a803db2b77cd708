#include "progress_bar/core/Fade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

const ColorValue kBlack = MakeColor(0, 0, 0);
const ColorValue kBarBlue = MakeColor(0, 120, 180);

struct Rgb {
    int32_t Red, Green, Blue;
};

::testing::AssertionResult HasChannels(ColorValue color, Rgb expected) {
    if (RedOf(color) == expected.Red && GreenOf(color) == expected.Green &&
        BlueOf(color) == expected.Blue && (color >> 24) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "colour 0x" << std::hex << color << std::dec << " is (" << RedOf(color) << ", "
           << GreenOf(color) << ", " << BlueOf(color) << "), expected (" << expected.Red << ", "
           << expected.Green << ", " << expected.Blue << ")";
}

TEST(FadeMakeColorTest, PacksRedLowAndClampsEachChannel) {
    EXPECT_EQ(MakeColor(0x12, 0x34, 0x56), 0x563412u);
    EXPECT_EQ(MakeColor(255, 255, 255), 0xFFFFFFu);
    EXPECT_TRUE(HasChannels(MakeColor(-5, 300, 128), {0, 255, 128}));
    EXPECT_TRUE(HasChannels(MakeColor(256, -1, 1000), {255, 0, 255}));
}

TEST(FadeColumnsTest, BarFadeOverTwoHundredColumns) {
    const std::vector<ColorValue> columns = FadeColumns(kBlack, kBarBlue, 200);
    ASSERT_EQ(columns.size(), 200u);
    EXPECT_TRUE(HasChannels(columns[0], {0, 0, 0}));
    EXPECT_TRUE(HasChannels(columns[100], {0, 60, 90}));
    EXPECT_TRUE(HasChannels(columns[199], {0, 119, 179}));
}

TEST(FadeColumnsTest, LastColumnOfTheBarStopsShortOfTheEndColour) {
    const std::vector<ColorValue> columns = FadeColumns(kBlack, kBarBlue, 205);
    ASSERT_EQ(columns.size(), 205u);
    EXPECT_TRUE(HasChannels(columns[204], {0, 119, 179}));
    // Red never moves; green and blue only grow, by at most one step a column:
    // a property of the whole fade, whose every value is held to the exact
    // line in EveryColumnWithinHalfAStepOfTheExactLine.
    for (std::size_t i = 1; i < columns.size(); ++i) {
        EXPECT_EQ(RedOf(columns[i]), 0) << "column " << i;
        EXPECT_GE(GreenOf(columns[i]), GreenOf(columns[i - 1])) << "column " << i;
        EXPECT_LE(GreenOf(columns[i]) - GreenOf(columns[i - 1]), 1) << "column " << i;
        EXPECT_GE(BlueOf(columns[i]), BlueOf(columns[i - 1])) << "column " << i;
        EXPECT_LE(BlueOf(columns[i]) - BlueOf(columns[i - 1]), 1) << "column " << i;
    }
}

TEST(FadeColumnsTest, NoColumnsForZeroOrNegativeWidth) {
    EXPECT_TRUE(FadeColumns(kBlack, kBarBlue, 0).empty());
    EXPECT_TRUE(FadeColumns(kBlack, kBarBlue, -3).empty());
}

TEST(FadeColumnsTest, SmallDifferenceReachesTheEndColour) {
    // Differences of at most about half the width end on the end colour.
    const std::vector<ColorValue> columns =
        FadeColumns(MakeColor(10, 20, 30), MakeColor(13, 18, 30), 8);
    ASSERT_EQ(columns.size(), 8u);
    EXPECT_TRUE(HasChannels(columns[0], {10, 20, 30}));
    EXPECT_TRUE(HasChannels(columns[7], {13, 18, 30}));
}

// Columns whose channels show the rounding rule and the precision of t and of
// the product: a fade computed in double precision (or with x87 excess
// precision), or rounded with halves away from zero, lands one off here.
struct ColumnCase {
    const char* Why;
    ColorValue Start, End;
    int32_t Width, Column;
    Rgb Expected;
};

TEST(FadeColumnsTest, RoundingAndSinglePrecisionOfSingleColumns) {
    // clang-format off
    const ColumnCase cases[] = {
        {"exact halves go to the even neighbour",
         MakeColor(0, 0, 10), MakeColor(5, 7, 5), 2, 1, {2, 4, 8}},
        {"float 0.7 times 45, 85, 165 rounds up to a half, then to even",
         kBlack, MakeColor(45, 85, 165), 10, 7, {32, 60, 116}},
        {"falling channels round the same way",
         MakeColor(45, 85, 165), kBlack, 10, 7, {13, 25, 49}},
        {"float 0.3 times 95, 175, 195 lies above the half",
         kBlack, MakeColor(95, 175, 195), 10, 3, {29, 53, 59}},
        {"float 7/12 times 54, 102, 210 lies below the half",
         kBlack, MakeColor(54, 102, 210), 12, 7, {31, 59, 122}},
    };
    // clang-format on
    for (const ColumnCase& c : cases) {
        const std::vector<ColorValue> columns = FadeColumns(c.Start, c.End, c.Width);
        ASSERT_EQ(columns.size(), static_cast<std::size_t>(c.Width)) << c.Why;
        EXPECT_TRUE(HasChannels(columns[static_cast<std::size_t>(c.Column)], c.Expected)) << c.Why;
    }
}

TEST(FadeColumnsTest, EveryColumnWithinHalfAStepOfTheExactLine) {
    // Over many widths and colour pairs, each channel stays next to the exact
    // interpolation (single precision moves it by far less than one step).
    const ColorValue pairs[][2] = {{kBlack, kBarBlue},
                                   {MakeColor(255, 255, 255), kBlack},
                                   {MakeColor(3, 250, 128), MakeColor(250, 3, 129)}};
    for (const auto& pair : pairs) {
        for (int32_t width : {1, 2, 3, 7, 100, 205, 256, 1000}) {
            const std::vector<ColorValue> columns = FadeColumns(pair[0], pair[1], width);
            ASSERT_EQ(columns.size(), static_cast<std::size_t>(width));
            EXPECT_EQ(columns[0], pair[0]);
            for (int32_t i = 0; i < width; ++i) {
                const double t = static_cast<double>(i) / width;
                const ColorValue c = columns[static_cast<std::size_t>(i)];
                const double exact[] = {RedOf(pair[0]) + (RedOf(pair[1]) - RedOf(pair[0])) * t,
                                        GreenOf(pair[0]) +
                                            (GreenOf(pair[1]) - GreenOf(pair[0])) * t,
                                        BlueOf(pair[0]) + (BlueOf(pair[1]) - BlueOf(pair[0])) * t};
                const int32_t got[] = {RedOf(c), GreenOf(c), BlueOf(c)};
                for (int k = 0; k < 3; ++k) {
                    // Within half a step is the nearest whole number, but for
                    // an exact half and a hair either side of one (single
                    // precision's error), which the single columns above
                    // pin.
                    EXPECT_LE(std::abs(got[k] - exact[k]), 0.5 + 1e-4)
                        << "width " << width << " column " << i << " channel " << k;
                }
            }
        }
    }
}

TEST(FadeDoneColumnsTest, ClampsAndRoundsHalvesToEven) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        int32_t Width;
        double Fraction;
        int32_t Expected;
    } cases[] = {
        {205, 0.0, 0},   {205, 1.0, 205},  {205, 0.5, 102}, // 102.5 goes to the even 102
        {207, 0.5, 104},                                    // 103.5 goes to the even 104
        {205, 0.25, 51}, {205, 0.75, 154},                  // 51.25 and 153.75
        {205, -0.3, 0},  {205, 1.7, 205},  {205, nan, 0},    {205, -inf, 0},
        {205, inf, 205}, {0, 0.5, 0},      {200, 0.0001, 0}, {200, 0.9999, 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DoneColumns(c.Width, c.Fraction), c.Expected)
            << "width " << c.Width << " fraction " << c.Fraction;
    }
}

} // namespace
