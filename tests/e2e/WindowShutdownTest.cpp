// "Shut down when done" for real: Wine does not implement InitiateShutdownW,
// so the tool falls back to ExitWindowsEx, which ends the session of the Wine
// prefix, which this program has to itself (own-wine-prefix.sh). Every program
// with a window there is then asked whether the session may end and told that
// it ends, as SessionListener, a program of another maker, writes down; the
// tool, idle after its run, lets the session end and goes. First, Cancel
// leaves the session alone. The second countdown is left to run out, as it is
// for the person who has gone to bed.

#include "DesktopDriver.h"
#include "EncodeRuns.h"
#include "FileContent.h"
#include "TextConversion.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include "drop_window/core/RunMenu.h"
#include "win32/ScopedWin32.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

const wchar_t kShutDownText[] =
    L"Encode completed successfully!\n\nThe computer will shut down in ";
const char kSuccess[] = "write VERSION 1 0 :1\nwrite ENC_START 1 10\nwrite PASS_START\n"
                        "write PROGRESS 10 1000 25 0\nwrite PASS_END\nwrite ENC_END\n";

// Longer than the countdown's minute, with the time of a busy machine.
constexpr DWORD kCountdownWaitMs = 120000;

int SecondsLeft(const BoxControls& box) {
    if (box.Text.rfind(kShutDownText, 0) != 0) {
        return -1;
    }
    const std::wstring rest = box.Text.substr(std::wcslen(kShutDownText));
    const int seconds = std::wcstol(rest.c_str(), nullptr, 10);
    return rest == std::to_wstring(seconds) + (seconds == 1 ? L" second." : L" seconds.") ? seconds
                                                                                          : -1;
}

// The other program, started in the tool's folder; its log is there too.
class SessionListener {
  public:
    explicit SessionListener(const std::wstring& log) : log_(log) {
        const std::wstring program = Widen(TOLVANE_SESSION_LISTENER);
        std::wstring commandLine = L"\"" + program + L"\" " + log;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (::CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &info)) {
            ::CloseHandle(info.hThread);
            process_.reset(info.hProcess);
        }
    }
    ~SessionListener() {
        if (process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_.get(), 1);
        }
    }
    SessionListener(const SessionListener&) = delete;
    SessionListener& operator=(const SessionListener&) = delete;

    std::string Log() const { return ReadWholeFile(log_).value_or(""); }
    bool HasEnded() const { return ::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0; }
    explicit operator bool() const { return static_cast<bool>(process_); }

  private:
    std::wstring log_;
    AutoCloseHandle process_;
};

::testing::AssertionResult CountdownShows(const ToolSession& tool, BoxControls& box) {
    tool.ChooseMenuItem(kShutDownWhenDoneCommand);
    const ::testing::AssertionResult dropped = DropScript(tool, L"clip.avs", kSuccess);
    if (!dropped) {
        return dropped;
    }
    box = WaitForBoxReading(tool.ProcessId(), kShutDownText);
    if (!box || box.Title != L"TolvaneDrop" || SecondsLeft(box) < 1) {
        return ::testing::AssertionFailure()
               << "the box reads " << Narrow(box.Title) << ": " << Narrow(box.Text);
    }
    if (box.Buttons.size() != 2 || box.Buttons[0].Text != L"Shut down now" ||
        box.Buttons[1].Text != L"Cancel" || !box.HasIcon) {
        return ::testing::AssertionFailure() << "other controls";
    }
    return ::testing::AssertionSuccess();
}

TEST(WindowShutdown, CancelLeavesTheSessionAloneAndTheCountsEndShutsDown) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    const SessionListener listener(tool.Folder() + L"\\session.txt");
    ASSERT_TRUE(listener);
    ASSERT_TRUE(WaitUntil([&] { return listener.Log() == "ready\n"; })) << listener.Log();

    BoxControls box;
    {
        SCOPED_TRACE("Cancel");
        ASSERT_TRUE(CountdownShows(tool, box));
        MessageBoxInfo countdown;
        countdown.Window = box.Window;
        ASSERT_TRUE(PressBoxButton(countdown, IDCANCEL));
        EXPECT_TRUE(NoBoxShows(tool));
        ::Sleep(kSettleMs);
        EXPECT_EQ(listener.Log(), "ready\n") << "the session was asked to end";
        EXPECT_TRUE(tool.IsIdle()) << tool.VisibleControls();
    }

    SCOPED_TRACE("the count's end");
    ASSERT_TRUE(CountdownShows(tool, box));
    const int first = SecondsLeft(box);
    ::Sleep(1100);
    const int second = SecondsLeft(ReadBoxControls(box.Window));
    EXPECT_GE(second, 1);
    EXPECT_LT(second, first);
    // Nobody answers: at 0 the tool shuts the computer down. The other
    // program is asked and told as in any shutdown, with no log-off flags.
    EXPECT_TRUE(
        WaitUntil([&] { return listener.Log() == "ready\nquery 0\nend 1 0\n"; }, kCountdownWaitMs))
        << listener.Log();
    // The tool allowed the session's end (one that refuses is left running,
    // and the programs after it are not asked) and went.
    EXPECT_TRUE(ExitsCleanly(tool));
    EXPECT_TRUE(WaitUntil([&] { return listener.HasEnded(); }));
}

} // namespace
