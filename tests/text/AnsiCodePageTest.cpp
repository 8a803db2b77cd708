// The rules of text in the ANSI code page: where received bytes may be cut,
// which of them need the code page, and how text goes into it exactly.

#include "text/AnsiCodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct AnsiCase {
    const char* Name;
    std::string Bytes;
    std::size_t Complete;
};

void PrintTo(const AnsiCase& c, std::ostream* out) {
    *out << c.Name;
}

class AnsiBoundary : public testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiBoundary, NeverCutsADoubleByteCharacter) {
    // Lead bytes of code page 932: 0x81-0x9F and 0xE0-0xFC.
    CodePageLayout layout;
    for (int b = 0x81; b <= 0x9F; ++b)
        layout.LeadBytes[b] = true;
    for (int b = 0xE0; b <= 0xFC; ++b)
        layout.LeadBytes[b] = true;
    const AnsiCase& c = GetParam();
    EXPECT_EQ(CompleteCharactersLength(c.Bytes.data(), c.Bytes.size(), layout), c.Complete);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnsiBoundary,
                         testing::Values(AnsiCase{"Empty", "", 0}, AnsiCase{"Ascii", "abc\r\n", 5},
                                         AnsiCase{"WholePair", "a\x82\xa0", 3},
                                         AnsiCase{"LeadByteLast", "ab\x82", 2},
                                         // 0x82 here is the trail of 0x81 0x82, so nothing is cut.
                                         AnsiCase{"TrailThatLooksLikeLead", "\x81\x82", 2},
                                         AnsiCase{"TrailThenLead", "\x81\x82\x82", 2}),
                         [](const testing::TestParamInfo<AnsiCase>& info) {
                             return info.param.Name;
                         });

class Utf8Boundary : public testing::TestWithParam<AnsiCase> {};

TEST_P(Utf8Boundary, HoldsBackOnlyTheStartOfASequence) {
    CodePageLayout layout;
    layout.Utf8 = true;
    const AnsiCase& c = GetParam();
    EXPECT_EQ(CompleteCharactersLength(c.Bytes.data(), c.Bytes.size(), layout), c.Complete);
}

// U+0416 is D0 96, U+4E2D is E4 B8 AD, U+1F600 is F0 9F 98 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Boundary,
    testing::Values(AnsiCase{"Empty", "", 0}, AnsiCase{"Ascii", "abc\r\n", 5},
                    AnsiCase{"WholeCharacters", "\xd0\x96\xe4\xb8\xad\xf0\x9f\x98\x80", 9},
                    AnsiCase{"TwoByteLeadLast", "a\xd0", 1},
                    AnsiCase{"ThreeByteCutAfterOne", "a\xe4", 1},
                    AnsiCase{"ThreeByteCutAfterTwo", "a\xe4\xb8", 1},
                    AnsiCase{"FourByteCutAfterThree", "a\xf0\x9f\x98", 1},
                    AnsiCase{"OnlyTheCutOffPart", "\xd0\x96\xe4\xb8", 2},
                    // Bytes that no further byte can make a character go through now, to
                    // be shown as replacement characters.
                    AnsiCase{"LoneContinuation", "a\x80", 2},
                    AnsiCase{"ContinuationsPastAnyLead", "\xf0\x9f\x98\x80\x80", 5},
                    AnsiCase{"NeverALead", "a\xc0", 2}, AnsiCase{"BeyondUnicode", "a\xf5\x80", 3},
                    AnsiCase{"OverlongStart", "a\xe0\x80", 3},
                    AnsiCase{"SurrogateStart", "a\xed\xa0", 3},
                    AnsiCase{"AboveU10FFFFStart", "a\xf4\x90", 3},
                    AnsiCase{"LeadCutByAscii",
                             "\xe4\xb8"
                             "a",
                             3},
                    AnsiCase{"LeadCutByLead", "\xe4\xe4\xb8", 1}),
    [](const testing::TestParamInfo<AnsiCase>& info) { return info.param.Name; });

TEST(NonAsciiSpan, HoldsEveryByteThatNeedsTheCodePage) {
    struct Case {
        const char* Name;
        std::string Bytes;
        std::size_t Begin;
        std::size_t End;
    };
    const Case cases[] = {
        {"Empty", "", 0, 0},
        {"AllAscii", "PROGRESS 1 2 3 4\r\n", 18, 18},
        // The byte after the last one of 0x80 or more may be its second byte.
        {"OneInTheMiddle",
         "ab\x81\x40"
         "cd",
         2, 4},
        {"SeveralApart",
         "a\xe9"
         "bc\xd0\x96"
         "de",
         1, 7},
        {"LastByte", "abc\x82", 3, 4},
        {"FirstByte",
         "\x82"
         "abc",
         0, 2},
        {"OnlyHigh", "\x82\xa0", 0, 2},
    };
    for (const Case& c : cases) {
        const NonAsciiSpan span = NonAsciiSpanOf(c.Bytes.data(), c.Bytes.size());
        EXPECT_EQ(span.Begin, c.Begin) << c.Name;
        EXPECT_EQ(span.End, c.End) << c.Name;
    }
    // Every place of one or two such bytes in texts shorter and longer than
    // the scan's blocks of 16, against the rule read one byte at a time.
    for (std::size_t size = 1; size <= 70; ++size) {
        for (std::size_t first = 0; first <= size; ++first) {
            for (const std::size_t second : {first, first + 1, first + 17, size - 1}) {
                std::string bytes(size, 'a');
                if (first < size) {
                    bytes[first] = '\x82';
                }
                if (first < size && second < size) {
                    bytes[second] = '\xe9';
                }
                const std::size_t begin = std::min(first, size);
                const std::size_t last = second < size ? std::max(first, second) : first;
                const NonAsciiSpan span = NonAsciiSpanOf(bytes.data(), size);
                EXPECT_EQ(span.Begin, begin) << size << " " << first << " " << second;
                EXPECT_EQ(span.End, first < size ? std::min(last + 2, size) : size)
                    << size << " " << first << " " << second;
            }
        }
    }
    std::string ascii;
    for (int i = 0; i < 75; ++i) {
        ascii += static_cast<char>(i % 2 == 0 ? i : 0x7f - i);
    }
    for (std::size_t size = 0; size <= ascii.size(); ++size) {
        std::wstring wide(size, L'?');
        WidenAscii(ascii.data(), size, &wide[0]);
        EXPECT_EQ(wide, std::wstring(ascii.begin(), ascii.begin() + static_cast<long>(size)))
            << size;
    }
}

TEST(AnsiBoundary, ASingleByteCodePageCutsNothing) {
    const CodePageLayout layout; // no lead bytes
    for (const std::string bytes : {"ab\x82", "\x81\x82\x82", "\xff"}) {
        EXPECT_EQ(CompleteCharactersLength(bytes.data(), bytes.size(), layout), bytes.size())
            << bytes;
    }
}

// Code page 1252 as far as these tests need it: 0x80 is the euro sign, and
// every other byte of 0x80 or more a character of its own outside ASCII. It
// remembers what it was asked to convert.
struct Fake1252 final : CodePageConverter {
    static wchar_t Of(unsigned char byte) {
        return byte == 0x80  ? L'\x20ac'
               : byte < 0x80 ? static_cast<wchar_t>(byte)
                             : static_cast<wchar_t>(0x2000 + byte);
    }
    std::wstring ToWide(const char* bytes, std::size_t size) const override {
        Asked.emplace_back(bytes, size);
        std::wstring wide;
        for (std::size_t i = 0; i < size; ++i) {
            wide += Of(static_cast<unsigned char>(bytes[i]));
        }
        return wide;
    }
    mutable std::vector<std::string> Asked;
};

// Every byte of 0x80 or more goes to the code page, wherever it lies against
// the scan's and the widening's blocks of 16; every ASCII byte keeps its place.
TEST(DecodeAnsi, EveryByteFrom0x80UpTakesTheCodePagesPath) {
    const CodePageLayout singleByte;
    const Fake1252 cp1252;
    std::string pending;
    std::wstring text = L"left from the last read";
    const std::string line = std::string("ERROR :Cost \x80") + "5\r\n";
    DecodeAnsi(singleByte, cp1252, pending, line.data(), line.size(), text);
    EXPECT_EQ(text, L"ERROR :Cost \x20ac"
                    L"5\r\n");
    EXPECT_EQ(cp1252.Asked, (std::vector<std::string>{"\x80"
                                                      "5"}));

    std::string ascii;
    for (int i = 0; i < 40; ++i) {
        ascii += static_cast<char>(0x20 + (i * 7) % 0x5f);
    }
    // Alone, where the span starts and ends at it, and after one at the start,
    // where only the span's end finds it.
    for (const bool leading : {false, true}) {
        for (unsigned byte = 0x80; byte <= 0xff; ++byte) {
            for (std::size_t place = leading ? 1 : 0; place < ascii.size(); ++place) {
                std::string bytes = ascii;
                std::wstring expected(ascii.begin(), ascii.end());
                const std::size_t begin = leading ? 0 : place;
                if (leading) {
                    bytes[0] = '\xe9';
                    expected[0] = Fake1252::Of(0xe9);
                }
                bytes[place] = static_cast<char>(byte);
                expected[place] = Fake1252::Of(static_cast<unsigned char>(byte));
                cp1252.Asked.clear();
                DecodeAnsi(singleByte, cp1252, pending, bytes.data(), bytes.size(), text);
                ASSERT_EQ(text, expected) << std::hex << byte << " at " << std::dec << place;
                ASSERT_EQ(cp1252.Asked.size(), 1u);
                EXPECT_EQ(cp1252.Asked[0], bytes.substr(begin, place + 2 - begin));
            }
        }
    }
    cp1252.Asked.clear();
    DecodeAnsi(singleByte, cp1252, pending, ascii.data(), ascii.size(), text);
    EXPECT_EQ(text, std::wstring(ascii.begin(), ascii.end()));
    EXPECT_TRUE(cp1252.Asked.empty()) << "ASCII needs no call of the system";
    EXPECT_TRUE(pending.empty());
}

// A character that a read cuts waits for the next, and goes to the code page whole.
TEST(DecodeAnsi, ACutCharacterWaitsForTheNextRead) {
    CodePageLayout utf8;
    utf8.Utf8 = true;
    const Fake1252 converter; // each byte on its own: enough to see what it was given
    std::string pending;
    std::wstring text;
    DecodeAnsi(utf8, converter, pending, "ab\xe2\x82", 4, text);
    EXPECT_EQ(text, L"ab");
    EXPECT_EQ(pending, "\xe2\x82");
    DecodeAnsi(utf8, converter, pending,
               "\xac"
               "cd",
               3, text);
    EXPECT_EQ(text.size(), 5u);
    EXPECT_EQ(text.substr(3), L"cd");
    EXPECT_EQ(converter.Asked, (std::vector<std::string>{"\xe2\x82\xac"
                                                         "c"}));
    EXPECT_TRUE(pending.empty());
}

TEST(ExactConversion, UsesOnlyWhatTheCodePageAllows) {
    struct Case {
        unsigned CodePage;
        unsigned long Flags;
        bool AsksUsedDefaultChar;
    };
    // UTF-8 refuses WC_NO_BEST_FIT_CHARS and a used-default-char answer;
    // WC_ERR_INVALID_CHARS, which catches a lone surrogate, is for UTF-8 only.
    const Case cases[] = {
        {1252, kNoBestFitChars, true},
        {932, kNoBestFitChars, true},
        {65001, kErrInvalidChars, false},
    };
    for (const Case& c : cases) {
        const ExactConversion exact = ExactConversionFor(c.CodePage);
        EXPECT_EQ(exact.Flags, c.Flags) << c.CodePage;
        EXPECT_EQ(exact.AsksUsedDefaultChar, c.AsksUsedDefaultChar) << c.CodePage;
    }
    EXPECT_EQ(0x400ul, kNoBestFitChars);
    EXPECT_EQ(0x80ul, kErrInvalidChars);
}

} // namespace
