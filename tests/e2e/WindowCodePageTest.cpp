// The real window with UTF-8 as the ANSI code page, as Windows' setting for
// it makes it: this program runs under a locale without an ANSI code page of
// its own, and Wine gives the tool and the encoder 65001.

#include "DesktopDriver.h"
#include "EncodeRuns.h"
#include "TextConversion.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include "win32/ScopedWin32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// GetACP run on a thread of the tool's own process. Wine loads kernel32 at
// the same address in every process, and GetACP ignores the argument that a
// thread routine gets.
UINT AnsiCodePageOf(HANDLE process) {
    const auto getAcp = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetACP")));
    const AutoCloseHandle thread(
        ::CreateRemoteThread(process, nullptr, 0, getAcp, nullptr, 0, nullptr));
    DWORD codePage = 0;
    if (!thread || ::WaitForSingleObject(thread.get(), kGenerousWaitMs) != WAIT_OBJECT_0 ||
        !::GetExitCodeThread(thread.get(), &codePage)) {
        return 0;
    }
    return codePage;
}

class WindowCodePage : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(tool.StartFailure(), "");
        ASSERT_EQ(AnsiCodePageOf(tool.Process()), static_cast<UINT>(CP_UTF8));
    }
    ToolSession tool;
};

TEST_F(WindowCodePage, APathWithCyrillicAndCjkReachesTheEncoderExactly) {
    const std::wstring source =
        tool.WriteScript(L"\u043a\u043b\u0438\u043f \u4e2d\u6587.avs", "write ENC_END\n");
    ASSERT_TRUE(DropFiles(tool, {source}));
    std::string commandLine;
    ASSERT_TRUE(tool.WaitForRecord(commandLine));
    // The encoder's command line in UTF-8 is the path's UTF-8.
    EXPECT_EQ(commandLine, "x \"" + Narrow(source) + "\" -f -x l");
    EXPECT_TRUE(BoxEndsTheRun(tool, L"Done", L"Encode completed successfully!"));
}

TEST_F(WindowCodePage, CharactersWrittenSplitAcrossTwoWritesAreShownWhole) {
    // U+0416 (D0 96) cut after its first byte, U+4E2D (E4 B8 AD) after its second.
    ASSERT_TRUE(StartRun(tool,
                         "window\nraw VERSION 1 0 :1.0 \\xd0\nsleep 300\n"
                         "raw \\x96 \\xe4\\xb8\nsleep 300\nwrite \\xad\nwait-close\n",
                         L"Tolvane v1.0"));
    EXPECT_TRUE(WaitUntil([&] {
        return tool.StatusText() ==
               L"\r\n\r\nTolvane v1.0 \u0416 \u4e2d\r\nWaiting for compressor selection.";
    })) << Narrow(tool.StatusText());
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);
    EXPECT_TRUE(StopEndsTheRun(tool, encoder));
}

TEST_F(WindowCodePage, TheHiddenWordShowsTheDedication) {
    ASSERT_TRUE(BringToFront(tool.Window()));
    TypeText(L"knob");
    const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId());
    ASSERT_TRUE(box);
    EXPECT_EQ(box.Title, L"Two-thousand-zero-zero purple Pokemons!");
    EXPECT_EQ(box.Text, L"Dedicated to Verin :)");
    ASSERT_TRUE(PressBoxButton(box, IDOK));
    EXPECT_TRUE(NoBoxShows(tool));
}

} // namespace
