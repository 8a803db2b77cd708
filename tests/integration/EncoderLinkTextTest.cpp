// The encoder's ANSI text: received bytes decoded without splitting a
// character in each kind of code page, the command line converted exactly
// or refused, and text from the encoder in this run's ANSI code page.

#include "win32/AnsiConversion.h"

#include "EncoderLinkFixture.h"

#include <ostream>
#include <string>
#include <vector>

// The tests look into every part of the link.
using namespace modTolvaneDrop;

namespace {

struct DecodeCase {
    const char* Name;
    UINT CodePage;
    std::vector<std::string> Reads;
    std::vector<std::wstring> Texts; // what each read hands out
    std::string KeptAfter;

    friend void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.Name; }
};

class Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, NeverSplitsACharacter) {
    const DecodeCase& c = GetParam();
    const CodePageLayout layout = LayoutOfCodePage(c.CodePage);
    std::string kept;
    for (std::size_t i = 0; i < c.Reads.size(); ++i) {
        EXPECT_EQ(DecodeReceived(c.CodePage, layout, kept, c.Reads[i].data(), c.Reads[i].size()),
                  c.Texts[i])
            << "read " << i;
    }
    EXPECT_EQ(kept, c.KeptAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Decoding,
    testing::Values(
        DecodeCase{"WholeCharacter", 932, {"\x82\xa0"}, {L"\u3042"}, ""},
        DecodeCase{
            "CharacterSplitAcrossReads", 932, {"ab\x82", "\xa0\r\n"}, {L"ab", L"\u3042\r\n"}, ""},
        DecodeCase{"LeadByteAloneInARead", 932, {"\x82", "", "\xa0"}, {L"", L"", L"\u3042"}, ""},
        // The middle 0x82 is a trail byte; the last one starts a character.
        DecodeCase{"TrailByteThatLooksLikeALead",
                   932,
                   {"\x82\x82\x82", "\xa0"},
                   {L"\uff42", L"\u3042"},
                   ""},
        DecodeCase{"HalfWidthKatakanaIsOneByte", 932, {"\xb1"}, {L"\uff71"}, ""},
        DecodeCase{"LeadByteLeftAtTheEnd", 932, {"x\x82"}, {L"x"}, "\x82"},
        DecodeCase{"SingleByteCodePageKeepsNothing",
                   1252,
                   {"\x82", "caf\xe9"},
                   {L"\u201a", L"caf\u00e9"},
                   ""},
        // U+0416 is D0 96, U+4E2D is E4 B8 AD, U+1F600 is F0 9F 98 80.
        DecodeCase{"Utf8SequenceSplitAcrossReads",
                   65001,
                   {"a\xd0", "\x96\xe4", "\xb8", "\xad\r\n"},
                   {L"a", L"\u0416", L"", L"\u4e2d\r\n"},
                   ""},
        DecodeCase{"Utf8FourBytesOneAtATime",
                   65001,
                   {"\xf0", "\x9f", "\x98", "\x80"},
                   {L"", L"", L"", L"\U0001F600"},
                   ""},
        DecodeCase{"Utf8StartLeftAtTheEnd", 65001, {"x\xe4\xb8"}, {L"x"}, "\xe4\xb8"},
        // A byte that no later byte can make whole is shown at once.
        DecodeCase{"Utf8MalformedIsNotKept", 65001, {"x\xc0", "y"}, {L"x\ufffd", L"y"}, ""},
        // ASCII is widened without the code page, the rest converted by it:
        // a second byte below 0x80 (0x81 0x40 is U+3000) goes with its first,
        // and lines of ASCII on either side stay where they are.
        DecodeCase{"SecondByteBelow0x80AmongAscii",
                   932,
                   {"ab\r\n\x81\x40"
                    "cd\x82\xa0\x81\x40"
                    "ef\r\n"},
                   {L"ab\r\n\u3000cd\u3042\u3000ef\r\n"},
                   ""},
        DecodeCase{"AsciiAfterAWaitingStart",
                   932,
                   {"\x82", "\xa0xy\r\n", "z\x81", "\x40"},
                   {L"", L"\u3042xy\r\n", L"z", L"\u3000"},
                   ""},
        DecodeCase{"Utf8AmongAscii",
                   65001,
                   {"PROGRESS 1 \xd0\x96 x\xc0y\r\n"},
                   {L"PROGRESS 1 \u0416 x\ufffdy\r\n"},
                   ""},
        DecodeCase{"SingleByteAmongAscii",
                   1252,
                   {"ERROR caf\xe9 \x80 ok\r\n"},
                   {L"ERROR caf\u00e9 \u20ac ok\r\n"},
                   ""}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.Name; });

TEST(CodePageLayouts, FollowTheCodePage) {
    const CodePageLayout japanese = LayoutOfCodePage(932);
    EXPECT_FALSE(japanese.Utf8);
    for (unsigned byte : {0x81u, 0x9Fu, 0xE0u, 0xFCu}) {
        EXPECT_TRUE(japanese.LeadBytes[byte]) << byte;
    }
    for (unsigned byte : {0x00u, 0x41u, 0x80u, 0xA0u, 0xDFu, 0xFDu}) {
        EXPECT_FALSE(japanese.LeadBytes[byte]) << byte;
    }
    const CodePageLayout western = LayoutOfCodePage(1252);
    EXPECT_FALSE(western.Utf8);
    EXPECT_EQ(western.LeadBytes, LeadByteTable{});
    const CodePageLayout utf8 = LayoutOfCodePage(CP_UTF8);
    EXPECT_TRUE(utf8.Utf8);
    EXPECT_EQ(utf8.LeadBytes, LeadByteTable{});
    EXPECT_EQ(LayoutOfCodePage(CP_ACP).Utf8, ::GetACP() == CP_UTF8);
}

// Conversion for the command line in each kind of code page, whatever this
// process's own ANSI code page is.
TEST(ToAnsiConversion, IsExactOrRefused) {
    struct Case {
        UINT CodePage;
        std::wstring Text;
        bool Converts;
        std::string Bytes;
    };
    const wchar_t loneSurrogate[] = {L'a', 0xD800, L'b', 0};
    const Case cases[] = {
        {1252, L"caf\u00e9 \u20ac", true, "caf\xe9 \x80"},
        {1252, L"\u0416", false, ""}, // no Cyrillic
        {1252, L"\u0100", false, ""}, // best fit would make it an A
        {932, L"\u3042\uff71", true, "\x82\xa0\xb1"},
        {932, L"\u00e9", false, ""}, // best fit would make it an e
        {CP_UTF8, L"clip \u0416\u4e2d\U0001F600.avs", true,
         "clip \xd0\x96\xe4\xb8\xad\xf0\x9f\x98\x80.avs"},
        {CP_UTF8, loneSurrogate, false, ""}, // would become U+FFFD: another file
        {CP_UTF8, L"", true, ""},
    };
    for (const Case& c : cases) {
        std::string ansi = "left over";
        EXPECT_EQ(ToAnsi(c.CodePage, c.Text, ansi), c.Converts) << c.CodePage << " " << c.Bytes;
        if (c.Converts) {
            EXPECT_EQ(ansi, c.Bytes) << c.CodePage;
        }
    }
}

// Run once with the prefix's own code page and once more (further ctest
// entries) with locales whose ANSI code page Wine makes 932 and 65001.
TEST_F(EncoderLinkTest, TextArrivesInTheAnsiCodePage) {
    std::string script;
    Lines expected;
    if (::GetACP() == 932) {
        // The character's two bytes come in two writes, far apart.
        script = "raw \\x82\r\nsleep 200\r\nraw \\xa0\\r\\n\r\nwrite \\x82\\xa0\\x82\\xa2\r\n";
        expected = {L"\u3042", L"\u3042\u3044"};
    } else if (::GetACP() == CP_UTF8) {
        // Three- and four-byte sequences cut after one byte and after three.
        script = "raw \\xe4\r\nsleep 200\r\nraw \\xb8\\xad\\xf0\\x9f\\x98\r\nsleep 200\r\n"
                 "raw \\x80\\r\\n\r\nwrite \\xd0\\x96\r\n";
        expected = {L"\u4e2d\U0001F600", L"\u0416"};
    } else if (::GetACP() == 1252) {
        script = "write caf\\xe9 \\x80\r\n";
        expected = {L"caf\u00e9 \u20ac"};
    } else {
        GTEST_SKIP() << "no expectations for code page " << ::GetACP();
    }
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script(script), L"-x l");
    EXPECT_EQ(ReadAllLines(link), expected);
}

} // namespace
