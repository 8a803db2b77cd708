// Starting the encoder: the command line it receives, as its own C runtime
// reads it back, and the starts that fail, before anything starts or after
// the link has opened what CloseEncoder closes.

#include "encoder_link/core/CommandLine.h"
#include "encoder_link/core/EncodeError.h"

#include "win32/ScopedWin32.h"

#include "EncoderLinkAccess.h"
#include "EncoderLinkFixture.h"
#include "LeakProbe.h"

#include <shellapi.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

// The tests look into every part of the link.
using namespace modTolvaneDrop;

namespace {

struct CommandLineCase {
    const char* Name;
    std::wstring SourceName;
    std::string SourceNameAnsi; // as the encoder must receive it in code page 1252
    std::wstring Options;
    std::string Tail;

    friend void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.Name; }
};

class EncoderCommandLine : public EncoderLinkTest,
                           public testing::WithParamInterface<CommandLineCase> {};

TEST_P(EncoderCommandLine, ReachesTheEncoderExactly) {
    const CommandLineCase& c = GetParam();
    const bool ascii = std::all_of(c.SourceNameAnsi.begin(), c.SourceNameAnsi.end(), [](char byte) {
        return static_cast<unsigned char>(byte) < 0x80;
    });
    if (!ascii && ::GetACP() != 1252) {
        GTEST_SKIP() << "the expected bytes are those of code page 1252";
    }
    const std::wstring source = Script("", c.SourceName);
    const std::wstring record = PathOf(L"command line.txt");
    ::SetEnvironmentVariableW(L"STAND_IN_RECORD", record.c_str());

    EncoderLink link;
    link.StartEncoder(StandInPath(), source, c.Options);
    EXPECT_EQ(ReadAllLines(link), Lines{});
    ASSERT_EQ(ExitCodeOf(link), 0u);

    std::string folderAnsi;
    for (wchar_t unit : folder_) {
        ASSERT_LT(unit, 0x80) << "the test expects an ASCII temporary folder";
        folderAnsi += static_cast<char>(unit);
    }
    EXPECT_EQ(ReadWholeFile(record).value_or(""),
              "x \"" + folderAnsi + "\\" + c.SourceNameAnsi + "\"" + c.Tail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderCommandLine,
    testing::Values(CommandLineCase{"AllOptions", L"clip.avs", "clip.avs", L"-x l -2 -w",
                                    " -f -x l -2 -w"},
                    CommandLineCase{"OneOption", L"clip.avs", "clip.avs", L"-x l", " -f -x l"},
                    CommandLineCase{"NoOptions", L"clip.avs", "clip.avs", L"", " -f"},
                    CommandLineCase{"BlanksInPath", L"my clip  one.avs", "my clip  one.avs",
                                    L"-x l", " -f -x l"},
                    CommandLineCase{"AnsiPath", L"clip \u00e9t\u00e9.avs", "clip \xe9t\xe9.avs",
                                    L"-x l", " -f -x l"}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.Name; });

// The arguments from argv[1] on, as CommandLineToArgvW reads the line: the
// standard rules, which the encoder's C runtime follows too (argv[0] has
// rules of its own, and the line's x is no program name anyway).
std::vector<std::wstring> ArgumentsAfterTheProgramName(const std::wstring& commandLine) {
    int count = 0;
    ScopedLocalMemory<wchar_t**> argv(::CommandLineToArgvW(commandLine.c_str(), &count));
    std::vector<std::wstring> arguments;
    for (int i = 1; argv && i < count; ++i) {
        arguments.emplace_back(argv.get()[i]);
    }
    return arguments;
}

TEST(EncoderArguments, GiveBackExactlyTheDroppedPath) {
    const std::wstring paths[] = {
        LR"(C:\clips\a.avs)",
        LR"(C:\my clips\two  blanks.avs)",
        LR"(C:\)",
        LR"(\\server\share\)",
        LR"(C:\dir\\)",
        LR"(C:\my dir\)",
        L"C:\\clips\\caf\u00e9 \u0416\u4e2d.avs",
        LR"(C:\clips\\twice\in the middle.avs)",
        LR"(\\server\share\a.avs)",
        L"a.avs",
        L"",
    };
    for (const std::wstring& path : paths) {
        const std::vector<std::wstring> expected = {path, L"-f", L"-x", L"l", L"-2"};
        const std::wstring line = ::EncoderCommandLine(path, L"-x l -2");
        EXPECT_EQ(ArgumentsAfterTheProgramName(line), expected)
            << "the line " << testing::PrintToString(line);
    }
}

// The encoder's own C runtime, which reads the ANSI line the encoder gets.
TEST_F(EncoderLinkTest, EncodersRuntimeReadsAPathEndingInBackslashesExactly) {
    const std::wstring record = PathOf(L"arguments.txt");
    ::SetEnvironmentVariableW(L"STAND_IN_ARGUMENTS", record.c_str());
    std::string folderAnsi;
    for (wchar_t c : folder_) {
        ASSERT_LT(c, 0x80) << "the test expects an ASCII temporary folder";
        folderAnsi += static_cast<char>(c);
    }
    for (const std::string tail : {"\\", "\\\\"}) {
        SCOPED_TRACE(tail);
        EncoderLink link;
        link.StartEncoder(StandInPath(), folder_ + std::wstring(tail.begin(), tail.end()),
                          L"-x l -w");
        ReadAllLines(link); // a folder is no source file: the stand-in says so and ends
        EXPECT_EQ(ReadWholeFile(record).value_or(""), folderAnsi + tail + "\n-f\n-x\nl\n-w\n");
    }
}

bool IsValidHandle(HANDLE handle) {
    DWORD flags = 0;
    return ::GetHandleInformation(handle, &flags) != FALSE;
}

TEST_F(EncoderLinkTest, MissingExecutableLeavesWhatItOpenedForCloseEncoder) {
    EncoderLink link;
    try {
        link.StartEncoder(folder_ + L"\\no such encoder.exe", Script(""), L"-x l");
        FAIL() << "the start did not fail";
    } catch (const EncodeError& error) {
        EXPECT_EQ(error.Number, 513);
        EXPECT_EQ(error.Description,
                  L"Unable to create the process, make sure the EXE path is correct.");
    }
    EXPECT_TRUE(IsValidHandle(link.hReadPipe()));
    EXPECT_TRUE(IsValidHandle(link.hWritePipe()));
    EXPECT_TRUE(IsValidHandle(EncoderLinkAccess::NulInput(link)));
    EXPECT_TRUE(IsValidHandle(EncoderLinkAccess::NulError(link)));
    EXPECT_EQ(link.Process(), nullptr);
    EXPECT_EQ(link.Thread(), nullptr);
    EXPECT_FALSE(link.IsEncoderRunning());

    const HANDLE readEnd = link.hReadPipe();
    const HANDLE nulInput = EncoderLinkAccess::NulInput(link);
    const HANDLE nulError = EncoderLinkAccess::NulError(link);
    link.CloseEncoder();
    EXPECT_EQ(link.hReadPipe(), nullptr);
    EXPECT_EQ(link.hWritePipe(), nullptr);
    EXPECT_EQ(EncoderLinkAccess::NulInput(link), nullptr);
    EXPECT_EQ(EncoderLinkAccess::NulError(link), nullptr);
    EXPECT_FALSE(IsValidHandle(readEnd));
    EXPECT_FALSE(IsValidHandle(nulInput));
    EXPECT_FALSE(IsValidHandle(nulError));

    // New handles take the freed slots; a second close must not touch them.
    AutoCloseHandle first(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    AutoCloseHandle second(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    link.CloseEncoder();
    EXPECT_TRUE(IsValidHandle(first.get()));
    EXPECT_TRUE(IsValidHandle(second.get()));
}

struct RefusedPathCase {
    const char* Name;
    std::wstring EncoderName; // empty: the stand-in
    std::wstring SourceName;
    std::wstring Problem; // the description, before the path
    bool NamesEncoder;

    friend void PrintTo(const RefusedPathCase& c, std::ostream* out) { *out << c.Name; }
};

class RefusedPath : public EncoderLinkTest, public testing::WithParamInterface<RefusedPathCase> {};

TEST_P(RefusedPath, FailsBeforeAnythingStarts) {
    const RefusedPathCase& c = GetParam();
    const std::wstring encoder = c.EncoderName.empty() ? StandInPath() : folder_ + c.EncoderName;
    const std::wstring source = folder_ + L"\\" + c.SourceName;
    // The same start once before the count: under Wine the process's first
    // exception takes two handles for good, and this may be the first.
    try {
        EncoderLink warmUp;
        warmUp.StartEncoder(encoder, source, L"-x l");
    } catch (const EncodeError&) {
    }
    const uintptr_t slot = SlotOfManyNewHandles();

    EncoderLink link;
    try {
        link.StartEncoder(encoder, source, L"-x l");
        FAIL() << "the start did not fail";
    } catch (const EncodeError& error) {
        EXPECT_EQ(error.Number, 513);
        EXPECT_EQ(error.Description, c.Problem + (c.NamesEncoder ? encoder : source));
    }
    EXPECT_EQ(link.Process(), nullptr);
    link.CloseEncoder();
    EXPECT_EQ(SlotOfManyNewHandles(), slot);
}

const std::wstring kCannotReceive =
    L"The source file's path contains characters that the encoder cannot receive: ";

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPath,
    testing::Values(
        RefusedPathCase{"DoubleQuote", L"", L"a\" -w \"b.avs",
                        L"The source file's path contains a double quote, which the encoder "
                        L"cannot receive: ",
                        false},
        // In no ANSI code page: the encoder would open a file of another name.
        RefusedPathCase{"UnrepresentableSource", L"", L"clip \u0d05.avs", kCannotReceive, false},
        // A best-fit conversion would turn it into a plain A.
        RefusedPathCase{"BestFitSource", L"", L"\u0100.avs", kCannotReceive, false},
        RefusedPathCase{"UnrepresentableEncoder", L"\\\u0d05\\tolvane.exe", L"clip.avs",
                        L"The encoder's path contains characters that cannot be used to start "
                        L"it: ",
                        true}),
    [](const testing::TestParamInfo<RefusedPathCase>& info) { return info.param.Name; });

} // namespace
