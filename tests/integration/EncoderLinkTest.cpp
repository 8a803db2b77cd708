// The encoder link against a real process: the stand-in encoder, copied beside
// this test as tolvane.exe (the system's own build, StandInBuilds.h), plays
// scripts written into the source file.

#include "encoder_link/EncoderLink.h"
#include "encoder_link/core/CommandLine.h"
#include "encoder_link/core/EncodeError.h"
#include "encoder_link/core/EncoderMessage.h"

#include "win32/AnsiConversion.h"
#include "win32/ScopedWin32.h"

#include "EncoderLinkAccess.h"
#include "LeakProbe.h"
#include "ScopedTestOwners.h"

#include "FileContent.h"
#include "StandInBuilds.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The tests look into every part of the link.
using namespace modTolvaneDrop;

namespace {

using Lines = std::vector<std::wstring>;
using LineViews = std::vector<std::wstring_view>;

// ReadLines, with the lines copied out of the link's buffers.
bool ReadLinesCopied(EncoderLink& link, Lines& lines) {
    LineViews views;
    const bool more = link.ReadLines(views);
    if (more) {
        lines.assign(views.begin(), views.end());
    }
    return more;
}

// Only to avoid hanging: a healthy run of the stand-in ends within seconds.
constexpr ULONGLONG kGiveUpMs = 60000;

std::wstring StandInPath() {
    return StandInBesideTest();
}

// Polls as the encode run does, minus its pauses, and gathers every line
// until ReadLines reports the end.
Lines ReadAllLines(EncoderLink& link, DWORD pauseMs = 1) {
    Lines all;
    Lines lines;
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while (ReadLinesCopied(link, lines)) {
        all.insert(all.end(), lines.begin(), lines.end());
        if (::GetTickCount64() > giveUp) {
            ADD_FAILURE() << "the encoder's output never ended";
            break;
        }
        ::Sleep(pauseMs);
    }
    return all;
}

// Reads until the encoder has announced its window; returns the handle.
uint32_t WaitForInit(EncoderLink& link, Lines& seen) {
    Lines lines;
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while (ReadLinesCopied(link, lines) && ::GetTickCount64() < giveUp) {
        for (const std::wstring& line : lines) {
            seen.push_back(line);
            if (line.compare(0, 5, L"INIT ") == 0) {
                return static_cast<uint32_t>(std::wcstoul(line.c_str() + 5, nullptr, 10));
            }
        }
        ::Sleep(1);
    }
    ADD_FAILURE() << "the encoder announced no window";
    return 0;
}

// Reads until a complete line has come, or the time is up.
bool LinesCome(EncoderLink& link, DWORD withinMs) {
    Lines lines;
    const ULONGLONG end = ::GetTickCount64() + withinMs;
    while (::GetTickCount64() < end) {
        if (!ReadLinesCopied(link, lines)) {
            return false;
        }
        if (!lines.empty()) {
            return true;
        }
        ::Sleep(10);
    }
    return false;
}

DWORD ExitCodeOf(const EncoderLink& link) {
    ::WaitForSingleObject(link.Process(), static_cast<DWORD>(kGiveUpMs));
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(link.Process(), &code);
    return code;
}

bool IsValidHandle(HANDLE handle) {
    DWORD flags = 0;
    return ::GetHandleInformation(handle, &flags) != FALSE;
}

// The ANSI code page that the test's ctest entry chose through the locale
// (TOLVANE_ANSI_CODE_PAGE), or 0 when none was chosen. A locale that does not
// take leaves Wine at 1252.
UINT ChosenAnsiCodePage() {
    const char* chosen = std::getenv("TOLVANE_ANSI_CODE_PAGE");
    return chosen == nullptr ? 0 : static_cast<UINT>(std::strtoul(chosen, nullptr, 10));
}

// A folder of scripts, with a blank in its name as users' folders often have.
class EncoderLinkTest : public testing::Test {
  protected:
    void SetUp() override {
        if (ChosenAnsiCodePage() != 0) {
            ASSERT_EQ(::GetACP(), ChosenAnsiCodePage())
                << "the locale of this run did not give the ANSI code page it was chosen for";
        }
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"tolvane link " + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(folder_.c_str(), nullptr);
    }
    void TearDown() override {
        ::SetEnvironmentVariableW(L"STAND_IN_RECORD", nullptr);
        ::SetEnvironmentVariableW(L"STAND_IN_ARGUMENTS", nullptr);
        for (const std::wstring& file : files_) {
            ::DeleteFileW(file.c_str());
        }
        ::RemoveDirectoryW(folder_.c_str());
    }

    std::wstring PathOf(const std::wstring& name) {
        const std::wstring path = folder_ + L"\\" + name;
        files_.push_back(path);
        return path;
    }

    // A stand-in script as the source file; returns its path.
    std::wstring Script(const std::string& body, const std::wstring& name = L"clip.avs") {
        const std::wstring path = PathOf(name);
        EXPECT_TRUE(WriteWholeFile(path, "#!stand-in\r\n" + body));
        return path;
    }

    std::wstring folder_;
    std::vector<std::wstring> files_;
};

// --- Process start ---------------------------------------------------------------------------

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

// The child holds inherited handles at the same values as this process.
AutoCloseHandle HandleInChild(HANDLE child, HANDLE value) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(child, value, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        return AutoCloseHandle();
    }
    return AutoCloseHandle(copy);
}

TEST_F(EncoderLinkTest, OnlyTheWriteEndIsInherited) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script("window\r\nwait-close\r\n"), L"-x l");
    DWORD flags = 0;
    ASSERT_TRUE(::GetHandleInformation(link.hReadPipe(), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
    Lines seen;
    const uint32_t window = WaitForInit(link, seen); // the encoder is up and holds its handles

    // What is written through the child's handle at the write end's value arrives here.
    AutoCloseHandle childWriteEnd = HandleInChild(link.Process(), link.hWritePipe());
    ASSERT_TRUE(childWriteEnd);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(childWriteEnd.get(), "PROBE\r\n", 7, &written, nullptr));
    Lines lines;
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while (lines.empty() && ::GetTickCount64() < giveUp) { // the read completes in a moment
        ASSERT_TRUE(ReadLinesCopied(link, lines));
    }
    EXPECT_EQ(lines, Lines{L"PROBE"});

    // At the read end's value the child holds nothing, or nothing of this pipe.
    AutoCloseHandle childReadEnd = HandleInChild(link.Process(), link.hReadPipe());
    if (childReadEnd) {
        ASSERT_TRUE(::WriteFile(link.hWritePipe(), "X", 1, &written, nullptr));
        DWORD waiting = 0;
        const bool seesThisPipe =
            ::PeekNamedPipe(childReadEnd.get(), nullptr, 0, nullptr, &waiting, nullptr) &&
            waiting > 0;
        EXPECT_FALSE(seesThisPipe) << "the encoder holds the tool's read end";
    }

    link.RequestEncoderClose(window);
    ReadAllLines(link);
    EXPECT_EQ(link.Pending(), L"X");
}

// True if the child holds the very event `event` at the event's value: a
// signal set through the child's handle shows on this process's own.
bool ChildHoldsTheEvent(HANDLE child, HANDLE event) {
    const AutoCloseHandle copy = HandleInChild(child, event);
    if (!copy) {
        return false;
    }
    ::ResetEvent(event);
    ::SetEvent(copy.get());
    const bool same = ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    ::ResetEvent(event);
    return same;
}

bool IsInheritable(HANDLE handle) {
    DWORD flags = 0;
    return ::GetHandleInformation(handle, &flags) && (flags & HANDLE_FLAG_INHERIT) != 0;
}

// Whatever else of the tool's process is inheritable (what the program that
// started the tool left so, another run's ends) stays out of the encoder.
TEST_F(EncoderLinkTest, NoOtherInheritableHandleReachesTheEncoder) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const AutoCloseHandle stray(::CreateEventW(&inheritable, TRUE, FALSE, nullptr));
    ASSERT_TRUE(IsInheritable(stray.get()));
    EncoderLink first;
    first.StartEncoder(StandInPath(), Script("window\r\nwait-close\r\n", L"first.avs"), L"-x l");
    ASSERT_TRUE(IsInheritable(first.hWritePipe()));
    EncoderLink second;
    second.StartEncoder(StandInPath(),
                        Script("window\r\nreport-std std.txt\r\nwait-close\r\n", L"second.avs"),
                        L"-x l");
    Lines seen;
    const uint32_t firstWindow = WaitForInit(first, seen);
    const uint32_t secondWindow = WaitForInit(second, seen); // up, and holding its handles

    // Nothing of the process and thread handles goes to later encoders.
    for (const EncoderLink* link : {&first, &second}) {
        EXPECT_FALSE(IsInheritable(link->Process()));
        EXPECT_FALSE(IsInheritable(link->Thread()));
    }
    EXPECT_FALSE(ChildHoldsTheEvent(second.Process(), stray.get()))
        << "the encoder inherited a handle that is not its own";
    // The other run's write end, at its value in the second encoder: nothing
    // written there arrives at the first run's pipe.
    const AutoCloseHandle otherEnd = HandleInChild(second.Process(), first.hWritePipe());
    DWORD written = 0;
    if (otherEnd && ::WriteFile(otherEnd.get(), "STRAY\r\n", 7, &written, nullptr)) {
        EXPECT_FALSE(LinesCome(first, 500)) << "the second encoder holds the first's pipe";
    }

    // Its own three came through (reported before it takes the close request).
    const std::wstring report = PathOf(L"std.txt");
    EXPECT_TRUE(first.RequestEncoderClose(firstWindow));
    EXPECT_TRUE(second.RequestEncoderClose(secondWindow));
    ReadAllLines(first);
    ReadAllLines(second);
    EXPECT_EQ(ReadWholeFile(report).value_or(""),
              "input char\r\noutput pipe\r\nerror char\r\nread 0\r\n");
}

// Without them a console program started without a window gets a hidden
// console for its empty standard handles, and a read of its input waits for
// good.
TEST_F(EncoderLinkTest, EncoderReadsTheEndOfItsInputAtOnceAndWritesErrorsToNul) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script("report-std std.txt\r\nwrite ENC_END\r\n"), L"-x l");
    const std::wstring report = PathOf(L"std.txt");
    EXPECT_EQ(ReadAllLines(link), Lines{L"ENC_END"});
    EXPECT_EQ(ReadWholeFile(report).value_or(""),
              "input char\r\noutput pipe\r\nerror char\r\nread 0\r\n");
    EXPECT_EQ(::GetFileType(EncoderLinkAccess::NulInput(link)), static_cast<DWORD>(FILE_TYPE_CHAR));
    EXPECT_EQ(::GetFileType(EncoderLinkAccess::NulError(link)), static_cast<DWORD>(FILE_TYPE_CHAR));
    EXPECT_TRUE(IsInheritable(EncoderLinkAccess::NulInput(link)));
    EXPECT_TRUE(IsInheritable(EncoderLinkAccess::NulError(link)));
}

// The text form of a SID.
std::wstring SidText(PSID sid) {
    ScopedLocalMemory<wchar_t*> text;
    if (sid == nullptr || !::ConvertSidToStringSidW(sid, text.out())) {
        return L"(none)";
    }
    return text.get();
}

std::wstring OwnUserSid() {
    AutoCloseHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.out())) {
        return L"";
    }
    std::vector<unsigned char> user(256);
    DWORD size = 0;
    if (!::GetTokenInformation(token.get(), TokenUser, user.data(), static_cast<DWORD>(user.size()),
                               &size)) {
        return L"";
    }
    return SidText(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
}

// Wine enforces no descriptors, but it keeps the one a pipe was made with,
// and that can be read back.
TEST_F(EncoderLinkTest, OnlyTheToolsUserAndSystemMayOpenThePipe) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script(""), L"-x l");
    PSID owner = nullptr;
    PACL dacl = nullptr;
    ScopedLocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    ASSERT_EQ(::GetSecurityInfo(link.hReadPipe(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                nullptr, &dacl, nullptr, descriptor.out()),
              static_cast<DWORD>(ERROR_SUCCESS));
    const std::wstring user = OwnUserSid();
    ASSERT_NE(user, L"");
    EXPECT_EQ(SidText(owner), user);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor.get(), &control, &revision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "entries may be inherited";
    ASSERT_NE(dacl, nullptr) << "no DACL: everyone may open it";

    std::vector<std::wstring> entries;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &ace));
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        std::wstring entry = L"type " + std::to_wstring(header->AceType) + L" flags " +
                             std::to_wstring(header->AceFlags);
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            entry += L" mask " + std::to_wstring(allowed->Mask) + L" " +
                     SidText(reinterpret_cast<PSID>(&allowed->SidStart));
        }
        entries.push_back(entry);
    }
    const std::wstring allowedAll =
        L"type 0 flags 0 mask " + std::to_wstring(FILE_ALL_ACCESS) + L" ";
    EXPECT_EQ(entries, (std::vector<std::wstring>{allowedAll + user, allowedAll + L"S-1-5-18"}));
    ReadAllLines(link);
}

// --- Reading -------------------------------------------------------------------------------

TEST_F(EncoderLinkTest, DeliversEveryLineInOrderUntilTheExit) {
    EncoderLink link;
    link.StartEncoder(StandInPath(),
                      Script("write VERSION 1 0 :1.0 test\r\n"
                             "sleep 50\r\n"
                             "write ENC_START 1 100\r\n"
                             "write PASS_START\r\n"
                             "sleep 50\r\n"
                             "write PROGRESS 50 1024 25 2000\r\n"
                             "sleep 50\r\n"
                             "write PASS_END\r\n"
                             "write ENC_END\r\n"),
                      L"-x l");
    EXPECT_EQ(ReadAllLines(link),
              (Lines{L"VERSION 1 0 :1.0 test", L"ENC_START 1 100", L"PASS_START",
                     L"PROGRESS 50 1024 25 2000", L"PASS_END", L"ENC_END"}));
    // Ended stays ended.
    std::wstring text = L"stale";
    EXPECT_FALSE(link.ReadAvailable(text));
    EXPECT_EQ(text, L"");
}

TEST_F(EncoderLinkTest, PiecesOfLinesAreJoinedAcrossReads) {
    EncoderLink link;
    link.StartEncoder(StandInPath(),
                      Script("raw PASS_\r\n"
                             "sleep 100\r\n"
                             "raw START\\r\r\n"
                             "sleep 100\r\n"
                             "raw \\nPROG\r\n"
                             "sleep 100\r\n"
                             "raw RESS 1 2 3 4\\r\\n\r\n"
                             "write a\\nb\\rc\r\n"
                             "raw tail without an end\r\n"),
                      L"-x l");
    EXPECT_EQ(ReadAllLines(link), (Lines{L"PASS_START", L"PROGRESS 1 2 3 4", L"a\nb\rc"}));
    EXPECT_EQ(link.Pending(), L"tail without an end");
}

// On Windows the writer waits whenever the pipe is full; Wine queues the whole
// write, so a single read may take all 150 KB.
TEST_F(EncoderLinkTest, BurstOfManyLinesArrivesWholeAndInOrder) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script("burst 5000 PROGRESS {i} 1048576 25 1000\r\n"), L"");
    const Lines lines = ReadAllLines(link, 0);
    ASSERT_EQ(lines.size(), 5000u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i], L"PROGRESS " + std::to_wstring(i + 1) + L" 1048576 25 1000");
    }
}

// The encoder writes as fast as the pipe takes its output while the reader
// waits for each read, as the window does: no line is lost, split or moved.
TEST_F(EncoderLinkTest, FloodArrivesWholeAndInOrder) {
    EncoderLink link;
    link.StartEncoder(StandInPath(),
                      Script("flood 200000 PROGRESS {i} 12940000 29.97 65000\r\n"
                             "write ENC_END\r\n"),
                      L"");
    Lines lines;
    LineViews views;
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while (link.ReadLines(views) && ::GetTickCount64() < giveUp) {
        lines.insert(lines.end(), views.begin(), views.end());
        ::WaitForSingleObject(static_cast<HANDLE>(link.OutputEvent()), 100);
    }
    ASSERT_EQ(lines.size(), 200001u);
    for (std::size_t i = 0; i < 200000; ++i) {
        ASSERT_EQ(lines[i], L"PROGRESS " + std::to_wstring(i + 1) + L" 12940000 29.97 65000");
    }
    EXPECT_EQ(lines.back(), L"ENC_END");
}

// While a box is open, the window only keeps what arrives: the encoder
// never waits for the tool, and once the box has closed the lines come out
// whole and in order, the kept ones before anything that came after them.
TEST_F(EncoderLinkTest, OutputKeptUnderABoxComesOutWholeAndInOrder) {
    const struct {
        const char* Name;
        int Lines;
        bool Bounded; // more than the link keeps: the encoder waits at the bound
    } cases[] = {{"4.8 MB", 120000, false}, {"past the bound", 450000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EncoderLink link;
        link.StartEncoder(StandInPath(),
                          Script("flood " + std::to_string(c.Lines) +
                                 " PROGRESS {i} 12940000 29.97 65000\r\nwrite ENC_END\r\n"),
                          L"");
        const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
        while (link.IsEncoderRunning() && link.KeptSize() < EncoderLink::kKeptLimit &&
               ::GetTickCount64() < giveUp) {
            link.DrainPipe(); // what the window's timer does under a box
            ::Sleep(20);
        }
        if (c.Bounded) {
            // The bound is looked at before each read, of at most 64 KiB.
            const std::size_t kept = link.KeptSize();
            EXPECT_GE(kept, EncoderLink::kKeptLimit);
            EXPECT_LT(kept, EncoderLink::kKeptLimit + EncoderPipe::kReadSize);
            link.DrainPipe();
            EXPECT_EQ(link.KeptSize(), kept) << "kept past the bound";
            EXPECT_TRUE(link.IsEncoderRunning()) << "it wrote past the bound into the pipe";
            EXPECT_FALSE(link.HasExited());
        } else {
            EXPECT_FALSE(link.IsEncoderRunning()) << "it waited for the tool";
            EXPECT_TRUE(link.HasExited());
        }
        Lines lines;
        LineViews views;
        if (c.Bounded) {
            // A box opens while the last one's output still drains: the
            // store takes no more memory than the bound and one read.
            for (int i = 0; i < 64 && link.ReadLines(views); ++i) {
                lines.insert(lines.end(), views.begin(), views.end());
            }
            for (int i = 0; i < 16; ++i) {
                link.DrainPipe();
                ::Sleep(5);
            }
            EXPECT_LE(link.KeptMemory(), EncoderLink::kKeptLimit + EncoderPipe::kReadSize);
        }
        // The box closes; the lines come as the run reads them.
        while (link.ReadLines(views) && ::GetTickCount64() < giveUp) {
            lines.insert(lines.end(), views.begin(), views.end());
            ::WaitForSingleObject(static_cast<HANDLE>(link.OutputEvent()), 100);
        }
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.Lines) + 1);
        for (int i = 0; i < c.Lines; ++i) {
            ASSERT_EQ(lines[static_cast<std::size_t>(i)],
                      L"PROGRESS " + std::to_wstring(i + 1) + L" 12940000 29.97 65000");
        }
        EXPECT_EQ(lines.back(), L"ENC_END");
        EXPECT_EQ(link.KeptSize(), 0u);
    }
}

TEST_F(EncoderLinkTest, SilentEncoderEndsWithEmptyText) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script(""), L"-x l");
    std::wstring text;
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while (link.ReadAvailable(text) && ::GetTickCount64() < giveUp) {
        ASSERT_EQ(text, L"");
    }
    EXPECT_EQ(text, L"");
    EXPECT_FALSE(link.IsEncoderRunning());
}

TEST_F(EncoderLinkTest, ReadLinesLeavesTheLinesAloneAtTheEnd) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script("raw never ended"), L"-x l");
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    LineViews lines;
    do {
        lines = LineViews{L"from an earlier call"};
        ASSERT_LT(::GetTickCount64(), giveUp); // a stop for a loop that never ends, not a timing
    } while (link.ReadLines(lines));
    EXPECT_EQ(lines, LineViews{L"from an earlier call"});
    EXPECT_EQ(link.Pending(), L"never ended");
}

// What an encoder left without CR LF at its exit belongs to its own run: the
// next run on the same link frames its first message as a line of its own.
TEST_F(EncoderLinkTest, ALineLeftUnendedByOneRunIsNotPartOfTheNext) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script("write VERSION 1 0 :1\r\nraw PROGRESS 5", L"first.avs"),
                      L"-x l");
    EXPECT_EQ(ReadAllLines(link), Lines{L"VERSION 1 0 :1"});
    EXPECT_EQ(link.Pending(), L"PROGRESS 5");
    link.CloseEncoder();
    link.StartEncoder(StandInPath(), Script("write INIT 5\r\nwrite ENC_END\r\n", L"second.avs"),
                      L"-x l");
    EXPECT_EQ(link.Pending(), L"");
    EXPECT_EQ(ReadAllLines(link), (Lines{L"INIT 5", L"ENC_END"}));
}

TEST_F(EncoderLinkTest, OutputLeftInThePipeAtTheExitComesFirst) {
    const std::wstring script = Script("burst 50 PROGRESS {i} 1 2 3\r\nwrite ENC_END\r\n");
    EncoderLink link;
    link.StartEncoder(StandInPath(), script, L"-x l");
    ASSERT_EQ(ExitCodeOf(link), 0u); // everything is in the pipe before the first look
    const Lines lines = ReadAllLines(link);
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines.back(), L"ENC_END");
}

// Plays a busy machine: stops the given thread for a few milliseconds at
// irregular moments, as the scheduler would, so that an encoder's last write
// and its exit can both fall between two looks of one poll.
class Preempter {
  public:
    explicit Preempter(DWORD threadId)
        : thread_(::OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId)),
          stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), worker_([this] { Run(); }) {}
    ~Preempter() {
        ::SetEvent(stop_.get());
        worker_.join();
    }
    Preempter(const Preempter&) = delete;
    Preempter& operator=(const Preempter&) = delete;

  private:
    void Run() {
        uint32_t random = 12345;
        while (::WaitForSingleObject(stop_.get(), random % 3) == WAIT_TIMEOUT) {
            random = random * 1103515245u + 12345u;
            ::SuspendThread(thread_.get());
            ::Sleep(1 + (random >> 16) % 4);
            ::ResumeThread(thread_.get());
        }
    }
    AutoCloseHandle thread_;
    AutoCloseHandle stop_;
    std::thread worker_;
};

TEST_F(EncoderLinkTest, LastLineWrittenRightBeforeTheExitIsNeverLost) {
    // The encoder writes and exits at once while the tool polls without a
    // pause and is now and then held up: the write and the exit then fall
    // between the look at the pipe and the look at the exit.
    const std::wstring script = Script("write ENC_END\r\n");
    Preempter busyMachine(::GetCurrentThreadId());
    for (int run = 0; run < 50; ++run) {
        EncoderLink link;
        link.StartEncoder(StandInPath(), script, L"-x l");
        ASSERT_EQ(ReadAllLines(link, 0), Lines{L"ENC_END"}) << "run " << run;
    }
}

// --- ANSI text -----------------------------------------------------------------------------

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

// --- Close request -------------------------------------------------------------------------

// A window of this test process that counts what it receives.
class CountingWindow {
  public:
    CountingWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TolvaneLinkTestWindow";
        ::RegisterClassW(&windowClass);
        window_.reset(::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10,
                                        10, nullptr, nullptr, windowClass.hInstance, nullptr));
        ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    CountingWindow(const CountingWindow&) = delete;
    CountingWindow& operator=(const CountingWindow&) = delete;

    HWND Handle() const { return window_.get(); }
    uint32_t Handle32() const {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window_.get()));
    }
    int Closes = 0;
    int Pings = 0;

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<CountingWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message == WM_CLOSE) {
            ++self->Closes;
            return 0;
        }
        if (self != nullptr && message == WM_APP) {
            ++self->Pings;
            return 1;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    ScopedWindow window_;
};

TEST_F(EncoderLinkTest, CloseRequestEndsTheEncoder) {
    EncoderLink link;
    link.StartEncoder(StandInPath(),
                      Script("write VERSION 1 0 :1.0\r\nwindow\r\nwait-close\r\nwrite ENC_END\r\n"),
                      L"-x l");
    Lines seen;
    const uint32_t window = WaitForInit(link, seen);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(link.RequestEncoderClose(window));
    EXPECT_EQ(ReadAllLines(link), Lines{}) << "nothing comes after a close";
    EXPECT_EQ(ExitCodeOf(link), 0u);
    EXPECT_EQ(seen.front(), L"VERSION 1 0 :1.0");
    EXPECT_FALSE(link.RequestEncoderClose(window)); // the window is gone: nothing happens
}

TEST_F(EncoderLinkTest, CloseRequestReachesOnlyTheEncodersOwnWindow) {
    CountingWindow other;
    EncoderLink idle;
    EXPECT_FALSE(idle.RequestEncoderClose(other.Handle32())); // no encoder yet

    EncoderLink link;
    link.StartEncoder(StandInPath(), Script("window\r\nwait-close\r\n"), L"-x l");
    Lines seen;
    const uint32_t window = WaitForInit(link, seen);
    EXPECT_FALSE(link.RequestEncoderClose(0));                // Stop before INIT
    EXPECT_FALSE(link.RequestEncoderClose(other.Handle32())); // someone else's window
    EXPECT_EQ(other.Closes, 0);
    EXPECT_TRUE(::IsWindow(other.Handle()));
    EXPECT_TRUE(link.IsEncoderRunning());

    EXPECT_TRUE(link.RequestEncoderClose(window));
    ReadAllLines(link);
    EXPECT_EQ(ExitCodeOf(link), 0u);
}

// True if the window's thread takes a message within `ms`: a window busy
// elsewhere, not looking at its messages, does not.
bool AnswersWithin(HWND window, UINT ms) {
    DWORD_PTR ignored = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, ms, &ignored) != 0;
}

// An encoder that encodes on its window's thread looks at its messages only
// now and then. A close request that a time-out ended before the window
// looked would be withdrawn and lost; this one reaches it when it looks again.
TEST_F(EncoderLinkTest, CloseRequestDuringABusyWindowReachesItWhenItLooksAgain) {
    EncoderLink link;
    link.StartEncoder(StandInPath(),
                      Script("record-close closes.txt\r\nwindow\r\nhang 4000\r\n"
                             "write NOT STOPPED\r\nwrite ENC_END\r\n"),
                      L"-x l");
    const std::wstring closes = PathOf(L"closes.txt");
    Lines seen;
    const uint32_t window = WaitForInit(link, seen);
    const HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while (AnswersWithin(target, 200) && ::GetTickCount64() < giveUp) {
    }
    ASSERT_FALSE(AnswersWithin(target, 200)) << "the encoder's window was never busy";

    EXPECT_TRUE(link.RequestEncoderClose(window));
    EXPECT_FALSE(AnswersWithin(target, 200)) << "the busy time was over before the request";
    const Lines after = ReadAllLines(link);
    EXPECT_EQ(std::count(after.begin(), after.end(), L"NOT STOPPED"), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), L"ENC_END"), 0);
    EXPECT_EQ(ExitCodeOf(link), 0u);
    // Exactly one request, as it always was: WM_CLOSE with both parameters 0.
    EXPECT_EQ(ReadWholeFile(closes).value_or(""), "WM_CLOSE 0 0\r\n");
}

TEST_F(EncoderLinkTest, CloseRequestsNeverWaitForAHungEncoderWindow) {
    CountingWindow tool;
    EncoderLink link;
    // The encoder's window takes ten minutes to answer the close request.
    link.StartEncoder(StandInPath(), Script("stall-close 600000\r\nwindow\r\nwait-close\r\n"),
                      L"-x l");
    Lines seen;
    const uint32_t window = WaitForInit(link, seen);

    // Should the requests wait for the hung window after all, ending the
    // encoder ends the wait too, rather than let the test hang.
    AutoCloseHandle returned(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread rescuer([&] {
        if (::WaitForSingleObject(returned.get(), 30000) == WAIT_TIMEOUT) {
            ::TerminateProcess(link.Process(), 1);
        }
    });
    // Another thread waits for an answer from the tool's window...
    std::thread pinger([&tool] { ::SendMessageW(tool.Handle(), WM_APP, 0, 0); });
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while ((HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) == 0 &&
           ::GetTickCount64() < giveUp) {
        ::Sleep(1);
    }

    // Handed over at once: the window stalls on the first when the second
    // comes (Stop pressed again), and neither waits for it.
    const bool firstTaken = link.RequestEncoderClose(window);
    const bool secondTaken = link.RequestEncoderClose(window);
    const int pingsDuringRequests = tool.Pings;
    const bool stillHung = link.IsEncoderRunning();
    ::SetEvent(returned.get());
    rescuer.join();

    EXPECT_TRUE(stillHung) << "the requests waited for the hung window";
    EXPECT_TRUE(firstTaken);
    EXPECT_TRUE(secondTaken);
    // ...which no request ever held up: nothing waited inside them, and the
    // tool answers at its next look.
    EXPECT_EQ(pingsDuringRequests, 0);
    MSG message;
    while (tool.Pings == 0 && ::GetTickCount64() < giveUp) {
        ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
    }
    EXPECT_EQ(tool.Pings, 1);
    pinger.join();
    // The tool never ends the encoder; the test does, rather than wait.
    ::TerminateProcess(link.Process(), 1);
    ReadAllLines(link);
}

// --- The stand-in's simulated encode, the demo encoder -------------------------------------

TEST_F(EncoderLinkTest, DemoEncodeFollowsTheEncodersOrderOfMessages) {
    const std::wstring source = PathOf(L"clip.avs");
    ASSERT_TRUE(WriteWholeFile(source, "Version()\r\n"));
    wchar_t separator[8] = {};
    ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);

    EncoderLink link;
    link.StartEncoder(StandInPath(), source, L"-x l -2");
    const Lines lines = ReadAllLines(link, 20);
    EXPECT_EQ(ExitCodeOf(link), 0u);

    // The order, with each pass's run of PROGRESS lines counted as one.
    std::wstring order;
    int passes = 0;
    int frames = 0;
    int lastFrame = 0;
    for (const std::wstring& line : lines) {
        const EncoderMessage message = ParseMessage(line);
        if (message.Command == L"PROGRESS") {
            ASSERT_EQ(message.ArgCount, 4) << line;
            const int frame = std::stoi(std::wstring(message.Args[0]));
            // The stand-in's steps are its own (1500 * step / 55); what the tool
            // relies on is that frames only grow and end at the pass's count.
            EXPECT_GT(frame, lastFrame) << line;
            EXPECT_NE(message.Args[2].find(separator), std::wstring::npos) << line;
            lastFrame = frame;
            if (order.size() >= 9 && order.compare(order.size() - 9, 9, L"PROGRESS ") == 0) {
                continue;
            }
        } else if (message.Command == L"ENC_START") {
            ASSERT_EQ(message.ArgCount, 2) << line;
            passes = std::stoi(std::wstring(message.Args[0]));
            frames = std::stoi(std::wstring(message.Args[1]));
        } else if (message.Command == L"PASS_END") {
            EXPECT_EQ(lastFrame, frames);
            lastFrame = 0;
        }
        order += message.Command + L" ";
    }
    EXPECT_EQ(order, L"VERSION INIT ENC_START PASS_START PROGRESS PASS_END PASS_START PROGRESS "
                     L"PASS_END ENC_END ");
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(lines.front(), L"VERSION 1 0 :1.0 (stand-in, simulated)");
}

TEST_F(EncoderLinkTest, DemoEncodeOfAMissingSourceEndsWithAnError) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), folder_ + L"\\no such clip.avs", L"-x l");
    const Lines lines = ReadAllLines(link);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), L"ERROR :Cannot open source file");
}

// --- The encoder's process: priority, pause, exit code ------------------------------------

// The suspend count of each thread of the process, read by suspending and
// resuming each once.
std::vector<DWORD> SuspendCounts(DWORD processId) {
    std::vector<DWORD> counts;
    const AutoCloseHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more;
         more = ::Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID != processId) {
            continue;
        }
        const AutoCloseHandle thread(
            ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID));
        const DWORD count = ::SuspendThread(thread.get());
        ::ResumeThread(thread.get());
        counts.push_back(count);
    }
    return counts;
}

bool AllAre(const std::vector<DWORD>& counts, bool suspended) {
    return !counts.empty() && std::all_of(counts.begin(), counts.end(), [&](DWORD count) {
        return suspended ? count >= 1 && count != static_cast<DWORD>(-1) : count == 0;
    });
}

bool IsOfOurBitness(DWORD processId) {
    const AutoCloseHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    BOOL ours = FALSE;
    BOOL its = FALSE;
    return process && ::IsWow64Process(::GetCurrentProcess(), &ours) &&
           ::IsWow64Process(process.get(), &its) && ours == its;
}

// Another debugger of some processes: a thread of the test that attaches to
// each and continues every debug event, so that they run as before while
// they have a debugger, which the tool then cannot be.
class ForeignDebugger {
  public:
    explicit ForeignDebugger(std::vector<DWORD> processIds)
        : settled_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          thread_([this, processIds] { Run(processIds); }) {
        ::WaitForSingleObject(settled_.get(), static_cast<DWORD>(kGiveUpMs));
    }
    ~ForeignDebugger() {
        stop_ = true;
        thread_.join();
    }
    ForeignDebugger(const ForeignDebugger&) = delete;
    ForeignDebugger& operator=(const ForeignDebugger&) = delete;

  private:
    void Run(const std::vector<DWORD>& processIds) {
        std::vector<DWORD> attached;
        for (const DWORD id : processIds) {
            // Windows refuses a 32-bit debugger a 64-bit process; Wine lets it
            // attach, and the process then crashes.
            if (IsOfOurBitness(id) && ::DebugActiveProcess(id)) {
                attached.push_back(id);
            }
        }
        if (!attached.empty()) {
            ::DebugSetProcessKillOnExit(FALSE);
        }
        // Each attach ends with a breakpoint on a thread that the system
        // starts in the process and that exits once continued: settled when
        // each of those has gone, so that the process has only its own threads.
        std::vector<DWORD> breakThreads;
        std::size_t gone = 0;
        if (attached.empty()) {
            ::SetEvent(settled_.get());
        }
        DEBUG_EVENT event{};
        while (!stop_) {
            if (!::WaitForDebugEvent(&event, 50)) {
                continue;
            }
            DWORD status = DBG_CONTINUE;
            switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                if (event.u.CreateProcessInfo.hFile != nullptr) {
                    ::CloseHandle(event.u.CreateProcessInfo.hFile);
                }
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (event.u.LoadDll.hFile != nullptr) {
                    ::CloseHandle(event.u.LoadDll.hFile);
                }
                break;
            case EXCEPTION_DEBUG_EVENT:
                if (event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT) {
                    breakThreads.push_back(event.dwThreadId);
                } else {
                    status = DBG_EXCEPTION_NOT_HANDLED;
                }
                break;
            case EXIT_THREAD_DEBUG_EVENT:
                if (std::find(breakThreads.begin(), breakThreads.end(), event.dwThreadId) !=
                        breakThreads.end() &&
                    ++gone == attached.size()) {
                    ::SetEvent(settled_.get());
                }
                break;
            default:
                break;
            }
            ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        }
        for (const DWORD id : attached) {
            ::DebugActiveProcessStop(id);
        }
    }

    AutoCloseHandle settled_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

bool HasDebugger(HANDLE process) {
    BOOL present = FALSE;
    return ::CheckRemoteDebuggerPresent(process, &present) && present;
}

// The way this test, and a tool of its build, can hold the encoder: as its
// debugger, unless this is a 32-bit test and the encoder a 64-bit program
// (not under WoW64 while the test is). A 64-bit test debugs both.
PauseWay WayToHold(HANDLE process) {
    BOOL ours = FALSE;
    BOOL its = FALSE;
    EXPECT_TRUE(::IsWow64Process(::GetCurrentProcess(), &ours));
    EXPECT_TRUE(::IsWow64Process(process, &its));
    return sizeof(void*) == 8 || ours == its ? PauseWay::Debugger : PauseWay::Suspension;
}

// Whether the encoder's window takes a message within `timeoutMs`: a paused
// encoder's cannot.
bool WindowAnswers(uint32_t window, DWORD timeoutMs) {
    DWORD_PTR ignored = 0;
    return ::SendMessageTimeoutW(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)), WM_NULL, 0,
                                 0, SMTO_NORMAL, timeoutMs, &ignored) != 0;
}

// A pause that takes hold of nothing says so: here an encoder that has
// exited, which the run may not have noticed yet, and neither a debugger nor
// a suspension can hold.
TEST_F(EncoderLinkTest, APauseThatHoldsNothingFails) {
    EncoderLink link;
    EXPECT_FALSE(link.HasExited()) << "before a start";
    EXPECT_FALSE(link.SuspendEncoder());
    link.StartEncoder(StandInPath(), Script("write ENC_END\r\n"), L"-x l");
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while (link.IsEncoderRunning() && ::GetTickCount64() < giveUp) {
        ::Sleep(10);
    }
    EXPECT_TRUE(link.HasExited()) << "with its last line still to be read";
    EXPECT_FALSE(link.SuspendEncoder());
    EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(link), PauseWay::None);
    Lines lines;
    LineViews views;
    while (link.ReadLines(views) && ::GetTickCount64() < giveUp) {
        lines.insert(lines.end(), views.begin(), views.end());
    }
    EXPECT_EQ(lines, (Lines{L"ENC_END"}));
}

TEST_F(EncoderLinkTest, PauseHoldsTheEncoderAsItsDebuggerWhereItCanAndLetsGoAtEveryEnd) {
    // Both builds of the stand-in where this build carries both and Windows
    // runs both: a 64-bit encoder cannot have a 32-bit tool as its debugger.
    for (const StandInBits bits : {StandInBits::x86, StandInBits::x64}) {
        if (!CanRun(bits)) {
            continue;
        }
        SCOPED_TRACE(NameOf(bits));
        const std::wstring tick = PathOf(L"tick.txt");
        EncoderLink link;
        link.StartEncoder(StandInBesideTest(bits),
                          Script("window\r\ntick 100000 20 PROGRESS {i} 1 1 1\r\n", L"held.avs"),
                          L"-x l");
        Lines seen;
        ASSERT_NE(WaitForInit(link, seen), 0u);
        ASSERT_TRUE(LinesCome(link, kGiveUpMs));
        const PauseWay way = WayToHold(link.Process());
        EXPECT_EQ(way, CanDebug(bits) ? PauseWay::Debugger : PauseWay::Suspension);
        const bool asDebugger = way == PauseWay::Debugger;
        EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(link), PauseWay::None);
        EXPECT_FALSE(HasDebugger(link.Process()));
        for (const char* round : {"the first pause", "a pause after a resume"}) {
            SCOPED_TRACE(round);
            EXPECT_TRUE(link.SuspendEncoder());
            EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(link), way);
            EXPECT_EQ(HasDebugger(link.Process()), asDebugger);
            EXPECT_TRUE(link.SuspendEncoder()); // held already: nothing changes
            EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(link), way);
            while (LinesCome(link, 200)) {
            }
            const std::optional<std::string> before = ReadWholeFile(tick);
            EXPECT_FALSE(LinesCome(link, 500));
            EXPECT_EQ(ReadWholeFile(tick), before);
            EXPECT_TRUE(link.IsEncoderRunning());

            link.ResumeEncoder();
            EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(link), PauseWay::None);
            EXPECT_FALSE(HasDebugger(link.Process())) << "the tool is still its debugger";
            EXPECT_TRUE(LinesCome(link, kGiveUpMs));
        }

        const testing::ScopedTrace releaseAll(
            __FILE__, __LINE__, "every pause of the process let go at once, as a crash does");
        EncoderLink other;
        other.StartEncoder(StandInBesideTest(bits),
                           Script("window\r\nwait-close\r\n", L"other.avs"), L"-x l");
        const uint32_t otherWindow = WaitForInit(other, seen);
        ASSERT_NE(otherWindow, 0u);
        link.SuspendEncoder();
        other.SuspendEncoder();
        EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(other), way);
        EXPECT_FALSE(WindowAnswers(otherWindow, 300)) << "the paused encoder answered";
        ReleaseEveryPause();
        EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(link), PauseWay::None);
        EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(other), PauseWay::None);
        EXPECT_FALSE(HasDebugger(other.Process()));
        EXPECT_TRUE(WindowAnswers(otherWindow, static_cast<DWORD>(kGiveUpMs)));
        EXPECT_TRUE(LinesCome(link, kGiveUpMs));

        SCOPED_TRACE("let go of while paused");
        link.SuspendEncoder();
        const AutoCloseHandle process(
            ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                          FALSE, ::GetProcessId(link.Process())));
        while (LinesCome(link, 200)) {
        }
        const std::optional<std::string> before = ReadWholeFile(tick);
        link.CloseEncoder();
        EXPECT_FALSE(HasDebugger(process.get()));
        // Going on, it ticks, or ends at its first write into the closed pipe.
        EXPECT_TRUE(WaitUntil([&] {
            return ReadWholeFile(tick) != before ||
                   ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
        })) << "it did not go on";
        ::TerminateProcess(process.get(), 0);
        EXPECT_TRUE(::PostMessageW(reinterpret_cast<HWND>(static_cast<uintptr_t>(otherWindow)),
                                   WM_CLOSE, 0, 0));
    }
}

// The ends of the program that skip every destructor let go of the pause
// first. An exception that nothing handles does so in the tool's own filter,
// while the system's handling of the crash (a crash dialog) still keeps the
// program alive: a frozen debuggee would wait for the program's end,
// suspended threads for good. std::terminate does so before abort(); after
// it, only the suspended threads of a 64-bit encoder show the difference.
TEST_F(EncoderLinkTest, AnUnhandledExceptionOrStdTerminateLetsGoOfThePause) {
    for (const StandInBits bits : {StandInBits::x86, StandInBits::x64}) {
        for (const bool crash : {true, false}) {
            if (!CanRun(bits)) {
                continue;
            }
            SCOPED_TRACE(NameOf(bits));
            SCOPED_TRACE(crash ? "an unhandled exception" : "std::terminate");
            const std::wstring tick = PathOf(L"tick.txt");
            const std::wstring report = PathOf(L"paused.txt");
            ::DeleteFileW(report.c_str());
            const std::wstring eventName =
                L"TolvanePauseCrash" + std::to_wstring(::GetCurrentProcessId());
            const AutoCloseHandle go(::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
            ASSERT_TRUE(go);
            // Beside the test, where the stand-in of its own bitness lies.
            const std::wstring ownFolder =
                StandInBesideTest(kSixtyFourBitBuild ? StandInBits::x64 : StandInBits::x86);
            std::wstring commandLine =
                L"\"" + ownFolder.substr(0, ownFolder.rfind(L'\\')) +
                L"\\pause_crash_helper.exe\" \"" + StandInBesideTest(bits) + L"\" \"" +
                Script("tick 100000 20 PROGRESS {i} 1 1 1\r\n", L"crash.avs") + L"\" \"" + report +
                L"\" " + eventName + (crash ? L" crash" : L" terminate");
            STARTUPINFOW startup{};
            startup.cb = sizeof(startup);
            PROCESS_INFORMATION started{};
            ASSERT_TRUE(::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE,
                                         CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started));
            const AutoCloseHandle helper(started.hProcess);
            const AutoCloseHandle helperThread(started.hThread);
            std::string paused;
            ASSERT_TRUE(WaitUntil([&] {
                paused = ReadWholeFile(report).value_or("");
                return paused.find('\n') != std::string::npos ||
                       ::WaitForSingleObject(helper.get(), 0) == WAIT_OBJECT_0;
            })) << "the helper never paused the encoder";
            const std::size_t space = paused.find(' ');
            ASSERT_NE(space, std::string::npos) << "the helper ended: " << paused;
            EXPECT_EQ(paused.substr(0, space), CanDebug(bits) ? "debugger" : "suspension");
            const AutoCloseHandle encoder(
                ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                              FALSE, static_cast<DWORD>(std::stoul(paused.substr(space + 1)))));
            ASSERT_TRUE(encoder);
            ::Sleep(500); // what it wrote before the pause is on disk
            const std::optional<std::string> before = ReadWholeFile(tick);
            ::Sleep(500); // twenty-five ticks, were it running
            EXPECT_EQ(ReadWholeFile(tick), before) << "the encoder went on while paused";

            ASSERT_TRUE(::SetEvent(go.get()));
            // Going on, it ticks, or, once the helper has gone, ends at its
            // first write into the pipe that nobody reads with its own code.
            EXPECT_TRUE(WaitUntil([&] {
                DWORD code = STILL_ACTIVE;
                return ReadWholeFile(tick) != before ||
                       (::GetExitCodeProcess(encoder.get(), &code) && code == 1);
            })) << "the crash did not let go of the pause";
            if (crash) {
                EXPECT_EQ(::WaitForSingleObject(helper.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
                    << "the crashed helper did not stay alive";
            }
            ::TerminateProcess(helper.get(), 0);
            ::TerminateProcess(encoder.get(), 0);
            ::WaitForSingleObject(encoder.get(), static_cast<DWORD>(kGiveUpMs));
        }
    }
}

// Where the encoder has a debugger already, the tool cannot be one, and it
// suspends the encoder's threads instead.
TEST_F(EncoderLinkTest, PauseSuspendsEveryThreadOfTheEncoderAndNoOther) {
    const std::wstring tick = PathOf(L"tick.txt");
    EncoderLink link;
    link.StartEncoder(StandInPath(),
                      Script("window\r\ntick 100000 20 PROGRESS {i} 1 1 1\r\n", L"paused.avs"),
                      L"-x l");
    EncoderLink other;
    other.StartEncoder(StandInPath(), Script("window\r\nwait-close\r\n", L"other.avs"), L"-x l");
    Lines seen;
    ASSERT_NE(WaitForInit(link, seen), 0u);
    const uint32_t otherWindow = WaitForInit(other, seen);
    ASSERT_TRUE(LinesCome(link, kGiveUpMs));
    const DWORD processId = ::GetProcessId(link.Process());
    const DWORD otherId = ::GetProcessId(other.Process());
    // (It cannot debug a 64-bit encoder; the tool suspends that one anyway.)
    const ForeignDebugger debugger({processId, otherId});

    link.SuspendEncoder();
    EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(link), PauseWay::Suspension);
    EXPECT_TRUE(AllAre(SuspendCounts(processId), true));
    EXPECT_TRUE(AllAre(SuspendCounts(otherId), false));
    // What it wrote before is read, a read at a time; then it writes nothing more.
    while (LinesCome(link, 200)) {
    }
    const std::optional<std::string> before = ReadWholeFile(tick);
    EXPECT_FALSE(LinesCome(link, 500));
    EXPECT_EQ(ReadWholeFile(tick), before);
    EXPECT_TRUE(link.IsEncoderRunning());

    link.ResumeEncoder();
    EXPECT_TRUE(AllAre(SuspendCounts(processId), false));
    EXPECT_TRUE(LinesCome(link, kGiveUpMs));
    link.ResumeEncoder(); // nothing suspended: nothing happens
    EXPECT_TRUE(AllAre(SuspendCounts(processId), false));

    // Ended while paused, it ends the run as any exit does.
    link.SuspendEncoder();
    ASSERT_TRUE(::TerminateProcess(link.Process(), 7));
    ReadAllLines(link);
    EXPECT_EQ(link.ExitCode(), 7u);

    // Let go of while paused, the encoder goes on.
    other.SuspendEncoder();
    EXPECT_TRUE(AllAre(SuspendCounts(otherId), true));
    const AutoCloseHandle otherProcess(::OpenProcess(SYNCHRONIZE, FALSE, otherId));
    other.CloseEncoder();
    EXPECT_TRUE(AllAre(SuspendCounts(otherId), false));
    EXPECT_TRUE(::PostMessageW(reinterpret_cast<HWND>(static_cast<uintptr_t>(otherWindow)),
                               WM_CLOSE, 0, 0));
    EXPECT_EQ(::WaitForSingleObject(otherProcess.get(), static_cast<DWORD>(kGiveUpMs)),
              WAIT_OBJECT_0);
}

TEST_F(EncoderLinkTest, LowPriorityAppliesToTheRunningEncoderAtOnce) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script("window\r\nwait-close\r\n"), L"-x l");
    Lines seen;
    const uint32_t window = WaitForInit(link, seen);
    EXPECT_EQ(::GetPriorityClass(link.Process()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    link.SetLowPriority(true);
    EXPECT_EQ(::GetPriorityClass(link.Process()), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
    link.SetLowPriority(false);
    EXPECT_EQ(::GetPriorityClass(link.Process()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    EXPECT_TRUE(link.RequestEncoderClose(window));
    ReadAllLines(link);
    link.SetLowPriority(true); // exited: nothing to do, nothing fails
}

TEST_F(EncoderLinkTest, ExitCodeIsTheEncodersOwn) {
    for (const uint32_t code : {0u, 42u, 0xC0000005u}) {
        EncoderLink link;
        link.StartEncoder(StandInPath(), Script("exit " + std::to_string(code) + "\r\n"), L"-x l");
        ReadAllLines(link);
        EXPECT_EQ(link.ExitCode(), code);
    }
}

// --- Handles -------------------------------------------------------------------------------

// A start, or why it failed with the system's last error: GoogleTest can
// only call an EncodeError an unknown exception.
::testing::AssertionResult Starts(EncoderLink& link, const std::wstring& exe,
                                  const std::wstring& script) {
    try {
        link.StartEncoder(exe, script, L"-x l");
        return ::testing::AssertionSuccess();
    } catch (const EncodeError& error) {
        const DWORD lastError = ::GetLastError();
        std::string description;
        for (const wchar_t c : error.Description) {
            description += c < 0x80 ? static_cast<char>(c) : '?';
        }
        return ::testing::AssertionFailure()
               << "the start failed: " << description << " (error " << lastError << ")";
    }
}

TEST_F(EncoderLinkTest, RunsLeaveNoHandlesBehind) {
    const std::wstring script = Script("write ENC_START 1 10\r\nwrite ENC_END\r\n");
    const std::wstring missing = folder_ + L"\\missing.exe";
    {
        EncoderLink warmUp; // the first start sets up what Wine keeps for good
        ASSERT_TRUE(Starts(warmUp, StandInPath(), script));
        ReadAllLines(warmUp);
    }
    const uintptr_t slot = SlotOfManyNewHandles();
    for (int run = 0; run < 20; ++run) {
        EncoderLink link; // half the runs are closed by the link's end of life
        ASSERT_TRUE(Starts(link, StandInPath(), script)) << "run " << run;
        ASSERT_EQ(ReadAllLines(link).size(), 2u);
        if (run % 2 == 0) {
            link.CloseEncoder();
        }
    }
    for (int run = 0; run < 100; ++run) {
        EncoderLink link;
        EXPECT_THROW(link.StartEncoder(missing, script, L"-x l"), EncodeError);
        link.CloseEncoder();
    }
    EXPECT_EQ(SlotOfManyNewHandles(), slot);
}

} // namespace
