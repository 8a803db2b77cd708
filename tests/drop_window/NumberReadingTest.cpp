// Number arguments of the encoder's messages.

#include "drop_window/core/NumberReading.h"
#include "text/SizeAndTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

TEST(ParseNumbers, WholeNumbersAreStrictDecimal32Bit) {
    const struct {
        const wchar_t* Text;
        NumberFault Fault;
        int32_t Value;
    } cases[] = {
        {L"455", NumberFault::None, 455},
        {L"-7", NumberFault::None, -7},
        {L"+7", NumberFault::None, 7},
        {L"2147483647", NumberFault::None, 2147483647},
        {L"-2147483648", NumberFault::None, std::numeric_limits<int32_t>::min()},
        {L"2147483648", NumberFault::Overflow, 0},
        {L"-2147483649", NumberFault::Overflow, 0},
        // Past 32 bits: a magnitude that wrapped would read 0, 1 or a small number.
        {L"4294967295", NumberFault::Overflow, 0},
        {L"4294967296", NumberFault::Overflow, 0},
        {L"4294967297", NumberFault::Overflow, 0},
        {L"-4294967296", NumberFault::Overflow, 0},
        {L"42949672960", NumberFault::Overflow, 0},
        {L"42949672965", NumberFault::Overflow, 0},
        {L"99999999999999999999999", NumberFault::Overflow, 0},
        {L"", NumberFault::NotANumber, 0},
        {L"-", NumberFault::NotANumber, 0},
        {L"12a", NumberFault::NotANumber, 0},
        {L"1.5", NumberFault::NotANumber, 0},
        {L"0x10", NumberFault::NotANumber, 0},
        {L" 1", NumberFault::NotANumber, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(ParseInt32(c.Text, value), c.Fault) << c.Text;
        if (c.Fault == NumberFault::None) {
            EXPECT_EQ(value, c.Value) << c.Text;
        }
    }
}

TEST(ParseNumbers, RealNumbersFollowTheDecimalSeparator) {
    const struct {
        const wchar_t* Text;
        const wchar_t* Separator;
        NumberFault Fault;
        double Value;
    } cases[] = {
        {L"29.97", L".", NumberFault::None, 29.97},
        {L"29,97", L",", NumberFault::None, 29.97},
        {L"29.97", L",", NumberFault::NotANumber, 0},
        {L"12940000", L".", NumberFault::None, 12940000},
        {L"1e3", L".", NumberFault::None, 1000},
        {L"-2.5E-1", L".", NumberFault::None, -0.25},
        {L".5", L".", NumberFault::None, 0.5},
        {L"5.", L".", NumberFault::None, 5},
        {L"1e400", L".", NumberFault::Overflow, 0},
        {L"1e", L".", NumberFault::NotANumber, 0},
        {L".", L".", NumberFault::NotANumber, 0},
        {L"inf", L".", NumberFault::NotANumber, 0},
        {L"nan", L".", NumberFault::NotANumber, 0},
        {L"1.2.3", L".", NumberFault::NotANumber, 0},
    };
    for (const auto& c : cases) {
        double value = 0;
        EXPECT_EQ(ParseDouble(c.Text, c.Separator, value), c.Fault) << c.Text;
        if (c.Fault == NumberFault::None) {
            EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
        }
    }
    float single = 0;
    EXPECT_EQ(ParseSingle(L"1e39", L".", single), NumberFault::Overflow);
    // Below the range as above it, never an infinity to show.
    EXPECT_EQ(ParseSingle(L"-1e39", L".", single), NumberFault::Overflow);
    EXPECT_EQ(ParseSingle(L"-3.4e38", L".", single), NumberFault::None);
    EXPECT_EQ(single, -3.4e38f);
    EXPECT_EQ(ParseSingle(L"0.1", L".", single), NumberFault::None);
    EXPECT_EQ(single, static_cast<float>(std::strtod("0.1", nullptr)));
    EXPECT_EQ(ParseSingle(L"29.97", L".", single), NumberFault::None);
    EXPECT_EQ(single, 29.97f);
}

// A window handle takes 32 bits, signed or unsigned, and nothing past them.
TEST(ParseNumbers, WindowHandlesStopAtTheirBoundOnBothSides) {
    const struct {
        const wchar_t* Text;
        NumberFault Fault;
    } cases[] = {
        {L"4294967295", NumberFault::None},      {L"4294967296", NumberFault::Overflow},
        {L"42949672960", NumberFault::Overflow}, {L"-2147483648", NumberFault::None},
        {L"-2147483649", NumberFault::Overflow}, {L"-4294967296", NumberFault::Overflow},
    };
    for (const auto& c : cases) {
        uint32_t value = 7;
        EXPECT_EQ(ParseWindowHandle(c.Text, value), c.Fault) << c.Text;
    }
}

// A user may set a separator of several characters: it is matched whole, in
// the plain reading and in the full grammar (with an exponent) alike.
TEST(ParseNumbers, ASeparatorOfSeveralCharactersIsMatchedWhole) {
    const struct {
        const wchar_t* Text;
        NumberFault Fault;
        double Value;
    } cases[] = {
        {L"1ab5", NumberFault::None, 1.5},       {L"1a5", NumberFault::NotANumber, 0},
        {L"1ab", NumberFault::None, 1},          {L"1a", NumberFault::NotANumber, 0},
        {L"1abab5", NumberFault::NotANumber, 0}, {L"1.5", NumberFault::NotANumber, 0},
        {L"1ab5e2", NumberFault::None, 150},     {L"1a5e2", NumberFault::NotANumber, 0},
        {L"ab5", NumberFault::None, 0.5},        {L"a5", NumberFault::NotANumber, 0},
    };
    for (const auto& c : cases) {
        double value = 0;
        EXPECT_EQ(ParseDouble(c.Text, L"ab", value), c.Fault) << c.Text;
        if (c.Fault == NumberFault::None) {
            EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
        }
    }
}

// Plain digits are read in 32-bit steps for the first nine and in 64 for the
// rest: every length, across that step and up to the fifteen read in place,
// and past them, gives the whole number, with or without a fraction.
TEST(ParseNumbers, PlainDigitsOfEveryLengthAreReadWhole) {
    const std::string digits = "98765432198765432";
    for (std::size_t length = 1; length <= digits.size(); ++length) {
        for (std::size_t point = 0; point <= length; ++point) {
            std::string text = digits.substr(0, length);
            if (point < length) {
                text.insert(point, ".");
            }
            const double expected = std::strtod(text.c_str(), nullptr);
            double value = 0;
            ASSERT_EQ(ParseDouble(std::wstring(text.begin(), text.end()), L".", value),
                      NumberFault::None)
                << text;
            EXPECT_EQ(value, expected) << text;
        }
    }
    double size = 0;
    ASSERT_EQ(ParseDouble(L"123456789", L".", size), NumberFault::None);
    EXPECT_EQ(FormatSize(size, L"."), L"117.74 MB");
}

// Plain decimals are read without strtod; the value must be the very double
// that strtod gives, up to and past the 15 digits a double holds exactly.
TEST(ParseNumbers, PlainDecimalsGiveExactlyWhatStrtodGives) {
    const char* const texts[] = {"0.1",
                                 "29.97",
                                 "2.675",
                                 "12940000",
                                 "-0",
                                 "-0.0",
                                 "+7.5",
                                 "0.000000000000001",
                                 "123456789012345",
                                 "12345678901234.5",
                                 "1234567890123456",
                                 "9007199254740993",
                                 "0.30000000000000004",
                                 "99999999999999.99",
                                 "000000000000000000001.25"};
    for (const char* text : texts) {
        const double expected = std::strtod(text, nullptr);
        for (const wchar_t* separator : {L".", L","}) {
            std::wstring wide(text, text + std::strlen(text));
            if (std::wstring(separator) == L",") {
                std::replace(wide.begin(), wide.end(), L'.', L',');
            }
            double value = 1;
            ASSERT_EQ(ParseDouble(wide, separator, value), NumberFault::None) << text;
            EXPECT_EQ(value, expected) << text;
            EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
        }
    }
}

} // namespace
