// Numbers written as text: whole numbers in decimal and hexadecimal, real
// numbers rounded to two decimals or written as they are.

#include "text/NumberWriters.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(IntegerText, WritesEveryDigitAndTheSignToTheLimits) {
    EXPECT_EQ(IntegerText(0), L"0");
    EXPECT_EQ(IntegerText(7), L"7");
    EXPECT_EQ(IntegerText(-42), L"-42");
    EXPECT_EQ(IntegerText(1234567890), L"1234567890");
    EXPECT_EQ(IntegerText(LLONG_MAX), L"9223372036854775807");
    EXPECT_EQ(IntegerText(LLONG_MIN), L"-9223372036854775808");
}

TEST(PadNumber, PadsWithLeadingZerosOnly) {
    EXPECT_EQ(PadNumber(5, 3), L"005");
    EXPECT_EQ(PadNumber(1234, 2), L"1234");
    EXPECT_EQ(PadNumber(0, 1), L"0");
}

TEST(HexText, UpperCaseDigitsWithZerosUpToTheWidth) {
    const struct {
        unsigned long long Value;
        int MinDigits;
        const wchar_t* Text;
    } cases[] = {
        {0, 1, L"0"},
        {0, 2, L"00"},
        {0x1B, 2, L"1B"},
        {0xABCDEF, 1, L"ABCDEF"},
        {0xC0000005u, 8, L"C0000005"},
        {0x1F, 8, L"0000001F"},
        {0x123, 2, L"123"}, // a width is a least, never a cut
        {ULLONG_MAX, 1, L"FFFFFFFFFFFFFFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexText(c.Value, c.MinDigits), c.Text) << c.Value;
        // The narrow digits are the same, and go after what the text held.
        std::string narrow = "x";
        AppendHex(narrow, c.Value, c.MinDigits);
        const std::wstring wide(c.Text);
        EXPECT_EQ(narrow, "x" + std::string(wide.begin(), wide.end())) << c.Value;
    }
}

TEST(FormatDecimal, RoundsHalvesToEvenInShortestForm) {
    const struct {
        double Value;
        const wchar_t* Dot;
        const wchar_t* Comma;
    } cases[] = {
        {45.5, L"45.5", L"45,5"},
        {100, L"100", L"100"},
        {29.97f, L"29.97", L"29,97"}, // a single-precision value widened
        {100.0 / 3, L"33.33", L"33,33"},
        {0.125, L"0.12", L"0,12"}, // exact half: to the even neighbour
        {0.375, L"0.38", L"0,38"},
        {2.5, L"2.5", L"2,5"},
        {-0.001, L"0", L"0"}, // no negative zero
        {-12.345678, L"-12.35", L"-12,35"},
        {1e20, L"100000000000000000000", L"100000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDecimal(c.Value, L"."), c.Dot) << c.Value;
        EXPECT_EQ(FormatDecimal(c.Value, L","), c.Comma) << c.Value;
    }
}

TEST(DecimalText, WritesTheValueAsItIsWithTheSeparator) {
    EXPECT_EQ(DecimalText(1023, L"."), L"1023");
    EXPECT_EQ(DecimalText(1023.5, L"."), L"1023.5");
    EXPECT_EQ(DecimalText(1023.5, L","), L"1023,5");
    EXPECT_EQ(DecimalText(0.1, L"."), L"0.1");
    EXPECT_EQ(DecimalText(0, L"."), L"0");
}

} // namespace
