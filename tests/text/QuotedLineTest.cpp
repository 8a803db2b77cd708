// A line of the encoder's output as an error description quotes it.

#include "text/QuotedLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuotedLine, ShowsControlCharactersAndCutsLongLines) {
    const struct {
        std::wstring Line;
        std::wstring Quoted;
    } cases[] = {
        {L"INIT abc", L"\"INIT abc\""},
        {L"", L"\"\""},
        {std::wstring(L"PROGRESS 1\0 2", 13), L"\"PROGRESS 1\\x00 2\""},
        {L"a\tb\rc\nd\x1b[0m\x7f\x85", L"\"a\\x09b\\x0Dc\\x0Ad\\x1B[0m\\x7F\\x85\""},
        {L"caf\u00e9 \u3042 C:\\x", L"\"caf\u00e9 \u3042 C:\\x\""},
        {std::wstring(200, L'7'), L"\"" + std::wstring(200, L'7') + L"\""},
        {std::wstring(201, L'7'), L"\"" + std::wstring(200, L'7') + L"...\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuotedLine(c.Line), c.Quoted) << testing::PrintToString(c.Line);
    }
}

// The first and last character of each range that is shown as \xNN (below
// U+0020, and U+007F to U+009F), and the characters just outside them.
TEST(QuotedLine, EscapesExactlyTheControlRanges) {
    const struct {
        wchar_t Character;
        std::wstring Quoted;
    } cases[] = {
        {L'\x00', L"\"\\x00\""},  {L'\x1F', L"\"\\x1F\""}, {L'\x20', L"\" \""},
        {L'\x7E', L"\"~\""},      {L'\x7F', L"\"\\x7F\""}, {L'\x9F', L"\"\\x9F\""},
        {L'\xA0', L"\"\u00a0\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuotedLine(std::wstring(1, c.Character)), c.Quoted)
            << "U+" << std::hex << static_cast<unsigned>(c.Character);
    }
}

} // namespace
