// The encoder's command line as the tool builds it: the option words from the
// check boxes, the quoted source path, and the refused double quote. (What
// the standard argument rules read back from it is checked under Wine, with
// CommandLineToArgvW and the encoder's C runtime: tests/integration.)

#include "encoder_link/core/CommandLine.h"
#include "encoder_link/core/EncodeError.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, EveryCombinationOfTheOptions) {
    const struct {
        bool TwoPass;
        bool Overwrite;
        const wchar_t* Options;
    } cases[] = {
        {false, false, L"-x l"},
        {true, false, L"-x l -2"},
        {false, true, L"-x l -w"},
        {true, true, L"-x l -2 -w"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildOptions(c.TwoPass, c.Overwrite), c.Options);
        EXPECT_EQ(EncoderCommandLine(L"C:\\clips\\a.avs", BuildOptions(c.TwoPass, c.Overwrite)),
                  std::wstring(L"x \"C:\\clips\\a.avs\" -f ") + c.Options);
    }
}

TEST(CommandLine, SourcePathIsQuotedAsItIs) {
    const struct {
        const wchar_t* Source;
        const wchar_t* Options;
        const wchar_t* Line;
    } cases[] = {
        {L"C:\\my clips\\two  blanks.avs", L"-x l", L"x \"C:\\my clips\\two  blanks.avs\" -f -x l"},
        {L"C:\\clips\\caf\u00e9.avs", L"-x l", L"x \"C:\\clips\\caf\u00e9.avs\" -f -x l"},
        {L"\\\\server\\share\\a.avs", L"-x l -2", L"x \"\\\\server\\share\\a.avs\" -f -x l -2"},
        // No options: nothing follows -f, not even a blank.
        {L"a.avs", L"", L"x \"a.avs\" -f"},
        {L"", L"-x l", L"x \"\" -f -x l"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncoderCommandLine(c.Source, c.Options), c.Line);
    }
    EXPECT_EQ(QuoteArg(L"a \"b\""), L"\"a \"b\"\"");
}

// Before the closing quote 2n backslashes stand for n; anywhere else a
// backslash is itself. Only the backslashes at the end are doubled.
TEST(CommandLine, BackslashesAtThePathsEndAreDoubled) {
    const struct {
        const wchar_t* Source;
        const wchar_t* Line;
    } cases[] = {
        {LR"(C:\)", LR"(x "C:\\" -f -x l)"},
        {LR"(\\server\share\)", LR"(x "\\server\share\\" -f -x l)"},
        {LR"(C:\dir\\)", LR"(x "C:\dir\\\\" -f -x l)"},
        {LR"(C:\my dir\)", LR"(x "C:\my dir\\" -f -x l)"},
        {LR"(\)", LR"(x "\\" -f -x l)"},
        // Backslashes in the middle stay as they are.
        {LR"(C:\dir\\sub\a.avs)", LR"(x "C:\dir\\sub\a.avs" -f -x l)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncoderCommandLine(c.Source, L"-x l"), c.Line);
    }
}

TEST(CommandLine, DoubleQuoteInTheSourcePathIsRefused) {
    try {
        EncoderCommandLine(L"C:\\a\" -w \"b.avs", L"-x l");
        FAIL() << "a quote in the path was passed on";
    } catch (const EncodeError& error) {
        EXPECT_EQ(error.Number, 513);
        EXPECT_EQ(error.Description, L"The source file's path contains a double quote, which the "
                                     L"encoder cannot receive: C:\\a\" -w \"b.avs");
    }
}

} // namespace
