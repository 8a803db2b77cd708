// Framing of received text into CR LF lines, and parsing of one line.

#include "encoder_link/core/EncoderMessage.h"
#include "encoder_link/core/TextScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::wstring>;

// Characters that share a byte with a blank, a colon or a CR, or lie at the
// edges of the narrowing the scans do (0x7F, 0x80 and above): none of them
// may be taken for a blank, a colon or a CR.
const wchar_t kLookAlikes[] = {L'\x7f',   L'\x80',   L'\x120', L'\x10d',  L'\x2020', L'\xff0d',
                               L'\xff20', L'\x8020', L'\x13a', L'\xff1a', L'\xffff'};

struct FramingCase {
    const char* Name;
    std::vector<std::wstring> Reads; // text handed over by successive reads
    std::vector<Lines> LinesPerRead; // lines each read completes
    std::wstring PendingAfter;
};

void PrintTo(const FramingCase& c, std::ostream* out) {
    *out << c.Name;
}

class Framing : public testing::TestWithParam<FramingCase> {};

Lines Copied(const std::vector<std::wstring_view>& views) {
    return Lines(views.begin(), views.end());
}

TEST_P(Framing, DeliversExactlyTheLinesEndedByCrLf) {
    const FramingCase& c = GetParam();
    LineFramer framer;
    std::vector<std::wstring_view> lines{L"left over from an earlier call"};
    for (std::size_t i = 0; i < c.Reads.size(); ++i) {
        framer.TakeLines(c.Reads[i], lines);
        EXPECT_EQ(Copied(lines), c.LinesPerRead[i]) << "read " << i;
    }
    EXPECT_EQ(framer.Pending(), c.PendingAfter);
    EXPECT_EQ(framer.OverlongLine(), L"");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Framing,
    testing::Values(
        FramingCase{"TextInPieces", {L"PASS_", L"START\r\nPROG"}, {{}, {L"PASS_START"}}, L"PROG"},
        FramingCase{"LoneCrAndLfStayInTheLine", {L"a\rb\nc\r\n"}, {{L"a\rb\nc"}}, L""},
        FramingCase{"CrBeforeCrLf", {L"x\r\r\n"}, {{L"x\r"}}, L""},
        FramingCase{"EmptyLines", {L"\r\n\r\nINIT\r\n"}, {{L"", L"", L"INIT"}}, L""},
        FramingCase{"CrLfSplitAcrossReads",
                    {L"ENC_END\r", L"\nPASS_END\r\n"},
                    {{}, {L"ENC_END", L"PASS_END"}},
                    L""},
        FramingCase{"LfAloneAfterPendingText", {L"abc", L"\n", L"\r\n"}, {{}, {}, {L"abc\n"}}, L""},
        FramingCase{"CrLastThenNoLf",
                    {L"a\r", L"b\r", L"\r\nc\r", L"\r\n"},
                    {{}, {}, {L"a\rb\r"}, {L"c\r"}},
                    L""},
        FramingCase{"TextLeftPending", {L"A\r\nB", L"", L"C"}, {{L"A"}, {}, {}}, L"BC"},
        FramingCase{"ManyLinesInOneRead", {L"1\r\n2\r\n3\r\n4"}, {{L"1", L"2", L"3"}}, L"4"}),
    [](const testing::TestParamInfo<FramingCase>& info) { return info.param.Name; });

TEST(Framing, LongLineInManyPiecesIsAssembled) {
    LineFramer framer;
    std::vector<std::wstring_view> lines;
    for (int i = 0; i < 10000; ++i) {
        framer.TakeLines(L"0123456789", lines);
        ASSERT_TRUE(lines.empty());
    }
    framer.TakeLines(L"\r\n", lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 100000u);
    EXPECT_TRUE(framer.Pending().empty());
}

// The lines of `text` as CR LF ends them, found one character at a time.
Lines FramedByHand(const std::wstring& text, std::wstring& pending) {
    Lines lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] == L'\r' && text[at + 1] == L'\n') {
            lines.push_back(text.substr(start, at - start));
            start = at + 2;
            ++at;
        }
    }
    pending = text.substr(start);
    return lines;
}

// The framer looks for CR a block of characters at a time, the last block
// ending with the text: CR LF, a lone CR and look-alikes of a CR at every
// place of texts of every length around those blocks, each text cut into two
// reads at every place, frame as by hand.
TEST(Framing, CrLfAroundEveryStepOfTheScan) {
    for (std::size_t length = 1; length <= 70; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const wchar_t* insert : {L"\r\n", L"\r", L"\r\r\n", L"\n\r\n"}) {
                std::wstring text(length, L'x');
                text[(at + length / 2) % length] =
                    kLookAlikes[(at + length) % std::size(kLookAlikes)];
                text.replace(at, std::min(std::wcslen(insert), length - at), insert);
                text.resize(length);
                std::wstring expectedPending;
                const Lines expected = FramedByHand(text, expectedPending);
                for (std::size_t cut = 0; cut <= length; ++cut) {
                    // Each read in memory that ends with it, where the
                    // sanitizer catches a read past it.
                    const std::vector<wchar_t> first(text.begin(), text.begin() + cut);
                    const std::vector<wchar_t> rest(text.begin() + cut, text.end());
                    LineFramer framer;
                    std::vector<std::wstring_view> views;
                    framer.TakeLines(std::wstring_view(first.data(), first.size()), views);
                    Lines lines = Copied(views);
                    framer.TakeLines(std::wstring_view(rest.data(), rest.size()), views);
                    const Lines second = Copied(views);
                    lines.insert(lines.end(), second.begin(), second.end());
                    ASSERT_EQ(lines, expected) << testing::PrintToString(text) << " cut at " << cut;
                    ASSERT_EQ(framer.Pending(), expectedPending) << testing::PrintToString(text);
                }
            }
        }
    }
}

// `<` and `>` in a long-line case stand for the two halves of a line of
// exactly kLongestLine characters, x's: "<>" is the longest line, "<>y" one
// character longer.
std::wstring Expanded(const std::wstring& text) {
    const std::wstring half(kLongestLine / 2, L'x');
    std::wstring expanded;
    for (const wchar_t c : text) {
        if (c == L'<' || c == L'>') {
            expanded += half;
        } else {
            expanded += c;
        }
    }
    return expanded;
}

// Lines as a failure shows them: a long run of x's by its length.
std::string Shown(const Lines& lines) {
    std::string shown;
    for (const std::wstring& line : lines) {
        const std::size_t xs = line.find_first_not_of(L'x');
        const std::size_t run = xs == std::wstring::npos ? line.size() : xs;
        shown += run > 100 ? "[" + std::to_string(run) + " x]" : "";
        shown += testing::PrintToString(line.substr(run > 100 ? run : 0)) + " ";
    }
    return shown;
}

struct LongLineCase {
    const char* Name;
    std::vector<std::wstring> Reads;
    std::vector<Lines> LinesPerRead; // lines each read delivers
    int FaultRead;                   // the read at which the framing stops, or -1
    std::wstring PendingAfter;       // without a fault
};

// A line ended by CR LF may be kLongestLine characters long, and one of
// kLongestLine + 1 is refused, whether it comes in one read or joined from
// several, and wherever its CR and LF fall. Text without CR LF is held while
// it is at most kLongestLine + 1 characters, since its last may be the CR of
// a line of kLongestLine whose LF is still to come; the read that makes it
// longer, or that ends it after more than kLongestLine, stops the framing.
// That read still delivers the lines before the long one, no line after it
// comes, and the long line's memory goes back at once.
TEST(Framing, LongestLineAndOneCharacterMore) {
    const LongLineCase cases[] = {
        // The longest line.
        {"InOneRead", {L"A\r\n<>\r\nB\r\n"}, {{L"A", L"<>", L"B"}}, -1, L""},
        {"JoinedFromTwoReads", {L"A\r\n<", L">\r\nB\r\n"}, {{L"A"}, {L"<>", L"B"}}, -1, L""},
        {"JoinedFromThreeReads", {L"<", L">", L"\r\nB\r\n"}, {{}, {}, {L"<>", L"B"}}, -1, L""},
        {"CrLfInTheNextRead", {L"A\r\n<>", L"\r\nB\r\n"}, {{L"A"}, {L"<>", L"B"}}, -1, L""},
        {"CrLastOfTheRead", {L"<>\r", L"\nB\r\n"}, {{}, {L"<>", L"B"}}, -1, L""},
        {"CrLastOfAJoinedLine", {L"<", L">\r", L"\n"}, {{}, {}, {L"<>"}}, -1, L""},
        {"CrInAReadOfItsOwn", {L"<>", L"\r", L"\nB\r\n"}, {{}, {}, {L"<>", L"B"}}, -1, L""},
        // One character more, held while it may still be the longest line's CR.
        {"LongerHeldAtTheEndOfARead", {L"A\r\n<>y"}, {{L"A"}}, -1, L"<>y"},
        {"LongerHeldWhenJoined", {L"<>", L"y"}, {{}, {}}, -1, L"<>y"},
        // One character more, refused.
        {"LongerInOneRead", {L"A\r\n<>y\r\nB\r\n", L"C\r\n"}, {{L"A"}, {}}, 0, L""},
        {"LongerJoinedFromTwoReads", {L"A\r\n<", L">y\r\nB\r\n"}, {{L"A"}, {}}, 1, L""},
        {"LongerWithCrLfInTheNextRead", {L"A\r\n<>y", L"\r\nB\r\n"}, {{L"A"}, {}}, 1, L""},
        {"LongerEndedInTheNextRead", {L"<>", L"yz\r\n"}, {{}, {}}, 1, L""},
        {"LongerWithCrLastOfTheRead", {L"A\r\n<>y\r", L"\n"}, {{L"A"}, {}}, 0, L""},
        {"LongerWithCrInAReadOfItsOwn", {L"<>", L"y", L"\r", L"\n"}, {{}, {}, {}, {}}, 2, L""},
        {"LongerWithLfInTheNextRead", {L"<", L">y\r", L"\nB\r\n"}, {{}, {}, {}}, 1, L""},
        {"LongerUnfinished", {L"A\r\nB\r\n<>yz"}, {{L"A", L"B"}}, 0, L""},
        {"LongerGrownByOneRead", {L"A\r\n<>", L"yz"}, {{L"A"}, {}}, 1, L""},
        {"LongerGrownOnceHeld", {L"A\r\n<>", L"y", L"z\r\nB\r\n"}, {{L"A"}, {}, {}}, 2, L""},
    };
    for (const LongLineCase& c : cases) {
        SCOPED_TRACE(c.Name);
        LineFramer framer;
        std::vector<std::wstring_view> views;
        for (std::size_t i = 0; i < c.Reads.size(); ++i) {
            const std::wstring read = Expanded(c.Reads[i]);
            framer.TakeLines(read, views);
            Lines expected;
            for (const std::wstring& line : c.LinesPerRead[i]) {
                expected.push_back(Expanded(line));
            }
            const Lines lines = Copied(views);
            EXPECT_TRUE(lines == expected)
                << "read " << i << ": " << Shown(lines) << "instead of " << Shown(expected);
            EXPECT_EQ(framer.OverlongLine().empty(),
                      c.FaultRead < 0 || static_cast<int>(i) < c.FaultRead)
                << "read " << i;
        }
        if (c.FaultRead < 0) {
            EXPECT_TRUE(framer.Pending() == Expanded(c.PendingAfter))
                << Shown({framer.Pending()}) << "pending";
            continue;
        }
        EXPECT_EQ(framer.OverlongLine().rfind(L"The encoder sent a line that grew past 1 MiB "
                                              L"without CR LF, beginning \"xxx",
                                              0),
                  0u)
            << testing::PrintToString(framer.OverlongLine().substr(0, 100));
        EXPECT_LT(framer.OverlongLine().size(), 400u);
        // The whole text of the box, to its last character: the line's first
        // 200 characters, the mark of the cut, the closing quote and stop.
        EXPECT_TRUE(framer.OverlongLine() ==
                    L"The encoder sent a line that grew past 1 MiB without CR LF, beginning \"" +
                        std::wstring(200, L'x') + L"...\".")
            << testing::PrintToString(framer.OverlongLine().substr(60));
        EXPECT_LT(framer.Pending().capacity(), 1000u);
        framer.TakeLines(L"C\r\n", views);
        EXPECT_TRUE(views.empty()) << "framed on after the fault";
    }
}

struct LargeReadCase {
    const char* Name;
    std::wstring FirstRead; // the start of the first line; the second read ends it with " 2"
    std::wstring Line;      // then this many lines of the second read
    std::size_t Copies;
    std::wstring Tail; // and what ends the second read, with < and > as above
    bool Fault;
};

// A copy made one character at a time, which the sanitizer sees: the
// library copies wide text with wmemcpy, which it does not look into.
std::wstring ReadEachCharacter(std::wstring_view text) {
    std::wstring copy;
    for (const wchar_t c : text) {
        copy += c;
    }
    return copy;
}

// Reads larger than the longest line: only a line's length is bounded, not a
// read's. The first line a read delivers may have begun in an earlier read
// and lie in the framer's own memory; when a line past the limit follows in
// the same read, every line delivered before it stays readable until the
// next call, and the long line's memory still goes back at once.
TEST(Framing, ReadsLargerThanTheLongestLine) {
    const LargeReadCase cases[] = {
        {"ShortFirstLineThenLongLine", L"A", L"B", 1, L"<>y\r\n", true},
        {"FirstLineOnTheHeapThenLongLine", std::wstring(100, L'A'), L"B", 1, L"<>y\r\n", true},
        {"FirstLineOnTheHeapThenUnfinishedLongLine", std::wstring(100, L'A'), L"", 0, L"<>yz",
         true},
        {"ManyLinesThenLongLine", L"PROGRESS 1", L"PROGRESS 1 2 3 4", 100000, L"<>yz", true},
        {"ManyLinesAndNoLongLine", L"PROGRESS 1", L"PROGRESS 1 2 3 4", 150000, L"PROG", false},
    };
    for (const LargeReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        LineFramer framer;
        std::vector<std::wstring_view> views;
        framer.TakeLines(c.FirstRead, views);
        ASSERT_TRUE(views.empty());
        std::wstring read = L" 2\r\n";
        for (std::size_t i = 0; i < c.Copies; ++i) {
            read += c.Line + L"\r\n";
        }
        read += Expanded(c.Tail);
        ASSERT_GT(read.size(), kLongestLine);
        framer.TakeLines(read, views);
        ASSERT_EQ(views.size(), 1 + c.Copies);
        EXPECT_TRUE(ReadEachCharacter(views[0]) == c.FirstRead + L" 2")
            << testing::PrintToString(std::wstring(views[0]));
        for (std::size_t i = 1; i < views.size(); ++i) {
            ASSERT_EQ(std::wstring(views[i]), c.Line) << "line " << i;
        }
        EXPECT_EQ(framer.OverlongLine().empty(), !c.Fault);
        if (!c.Fault) {
            EXPECT_EQ(framer.Pending(), c.Tail);
            continue;
        }
        EXPECT_LT(framer.Pending().capacity(), 1000u);
        framer.TakeLines(L"C\r\n", views);
        EXPECT_TRUE(views.empty()) << "framed on after the fault";
        framer.Clear();
        framer.TakeLines(L"C\r\n", views);
        EXPECT_EQ(Copied(views), Lines{L"C"}) << "Clear does not start the framing over";
    }
}

struct ParseCase {
    std::wstring Line;
    std::wstring Command;
    std::vector<std::wstring> Args;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.Line);
}

class Parsing : public testing::TestWithParam<ParseCase> {};

TEST_P(Parsing, SplitsCommandAndArguments) {
    const ParseCase& c = GetParam();
    const EncoderMessage message = ParseMessage(c.Line);
    EXPECT_EQ(message.Command, c.Command);
    EXPECT_EQ(message.ArgCount, static_cast<int32_t>(c.Args.size()));
    EXPECT_EQ(Copied(message.Args), c.Args);
    EXPECT_EQ(message.Line, c.Line);
    EXPECT_EQ(message.Line.data(), c.Line.data()) << "the line was copied";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Parsing,
    testing::Values(ParseCase{L"VERSION 1 2 :v 1.3", L"VERSION", {L"1", L"2", L"v 1.3"}},
                    ParseCase{
                        L"progress 10 2048 25 4000", L"PROGRESS", {L"10", L"2048", L"25", L"4000"}},
                    ParseCase{L"ERROR :Cannot open file", L"ERROR", {L"Cannot open file"}},
                    ParseCase{L"INIT", L"INIT", {}}, ParseCase{L"", L"", {}},
                    ParseCase{L" INIT 5", L"", {L"INIT", L"5"}},
                    ParseCase{L"A b  c", L"A", {L"b", L"", L"c"}}, // two blanks: an empty argument
                    ParseCase{L"A b ", L"A", {L"b"}},              // trailing blank: nothing more
                    ParseCase{L"A b :", L"A", {L"b", L""}}, // lone colon last: one empty argument
                    ParseCase{L"A b:c :d  e ", L"A", {L"b:c", L"d  e "}}, // colon only counts first
                    ParseCase{L"A ::x", L"A", {L":x"}},
                    ParseCase{L"Pass_End\tx y", L"PASS_END\tX", {L"y"}}, // a tab is no blank
                    ParseCase{L"init AbC", L"INIT", {L"AbC"}})); // arguments keep their case

// The protocol's split done the slow way, one character at a time.
ParseCase SplitByHand(const std::wstring& line) {
    ParseCase c{line, {}, {}};
    std::size_t blank = line.find(L' ');
    c.Command = line.substr(0, blank);
    for (wchar_t& ch : c.Command) {
        ch = ch >= L'a' && ch <= L'z' ? static_cast<wchar_t>(ch - L'a' + L'A') : ch;
    }
    for (std::size_t at = blank == std::wstring::npos ? line.size() : blank + 1;
         at < line.size();) {
        if (line[at] == L':') {
            c.Args.push_back(line.substr(at + 1));
            break;
        }
        const std::size_t end = std::min(line.find(L' ', at), line.size());
        c.Args.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return c;
}

// The parser compares the characters of a line a block at a time, and the
// last block ends with the line: blanks, double blanks and a colon argument
// at every place of lines of every length around those blocks split as by
// hand.
TEST(Parsing, WordsAroundEveryStepOfTheScan) {
    const std::wstring words =
        L"progress 1 22 333 4444 55555 666666 7777777 88888888 999999999 0 12 345 6789 "
        L"01234 567890 1234567 89012345 678901234";
    for (std::size_t length = 1; length <= 150; ++length) {
        std::wstring base = words.substr(0, length);
        base.resize(length, L'q');
        base[length / 2] = kLookAlikes[length % std::size(kLookAlikes)];
        for (std::size_t at = 0; at < length; ++at) {
            for (const wchar_t* insert : {L" ", L"  ", L" :a b", L" x:y z", L"  :"}) {
                std::wstring line = base;
                line.replace(at, std::min(std::wcslen(insert), length - at), insert);
                line.resize(length);
                const ParseCase expected = SplitByHand(line);
                // In memory that ends with the line, where the sanitizer
                // catches a read past it.
                const std::vector<wchar_t> exact(line.begin(), line.end());
                const EncoderMessage message =
                    ParseMessage(std::wstring_view(exact.data(), exact.size()));
                ASSERT_EQ(message.Command, expected.Command) << testing::PrintToString(line);
                ASSERT_EQ(Copied(message.Args), expected.Args) << testing::PrintToString(line);
                ASSERT_EQ(message.ArgCount, static_cast<int32_t>(expected.Args.size()));
            }
        }
    }
}

TEST(Parsing, LookAlikesOfABlankAreNoBlanks) {
    for (const wchar_t c : kLookAlikes) {
        std::wstring line = L"PROGRESS 1" + std::wstring(40, c) + L" 2";
        const EncoderMessage message = ParseMessage(line);
        ASSERT_EQ(message.ArgCount, 2) << testing::PrintToString(line);
        EXPECT_EQ(message.Args[0], L"1" + std::wstring(40, c));
    }
}

// The SSE2 scans against the plain ones, which look at one character at a
// time: the same answer from every starting place, in texts of every length
// around the blocks of 16, with CR, LF, a blank, a colon and each look-alike
// at every place, and in dense random texts of them. Each text
// lies in memory that ends exactly where it ends, so the sanitizer catches a
// read past it. (Both builds of the core hold the same two scans, so this runs
// in the first test program only.)
#if defined(TOLVANE_SSE2) && !defined(TOLVANE_PLAIN_SCAN)
void ExpectSameScans(const std::vector<wchar_t>& memory) {
    const std::wstring_view text(memory.data(), memory.size());
    for (std::size_t from = 0; from <= text.size(); ++from) {
        ASSERT_EQ(Sse2Scan::FindCrLf(text, from), PlainScan::FindCrLf(text, from))
            << testing::PrintToString(std::wstring(text)) << " from " << from;
        if (from < text.size()) {
            const WordMarks sse2 = Sse2Scan::MarksOf16(text, from);
            const WordMarks plain = PlainScan::MarksOf16(text, from);
            ASSERT_EQ(sse2.Blanks, plain.Blanks)
                << testing::PrintToString(std::wstring(text)) << " from " << from;
            ASSERT_EQ(sse2.Colons, plain.Colons)
                << testing::PrintToString(std::wstring(text)) << " from " << from;
        }
    }
}

TEST(TextScan, Sse2AnswersAsPlain) {
    std::vector<wchar_t> marks = {L'\r', L'\n', L' ', L':'};
    marks.insert(marks.end(), std::begin(kLookAlikes), std::end(kLookAlikes));
    for (std::size_t length = 0; length <= 80; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const wchar_t mark : marks) {
                std::vector<wchar_t> text(length, L'x');
                text[at] = mark;
                ExpectSameScans(text);
                if (at + 1 < length && mark == L'\r') {
                    text[at + 1] = L'\n';
                    ExpectSameScans(text);
                }
            }
        }
    }
    // Several matches in a block, a lone CR before a CR LF, CR LF across two blocks.
    marks.push_back(L'x');
    uint32_t state = 1;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1103515245u + 12345u;
        std::vector<wchar_t> text((state >> 16) % 200);
        for (wchar_t& c : text) {
            state = state * 1103515245u + 12345u;
            c = marks[(state >> 16) % marks.size()];
        }
        ExpectSameScans(text);
    }
}
#endif

} // namespace
