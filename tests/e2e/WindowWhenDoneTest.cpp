// "Sleep when done" in the real window, chosen with WM_SYSCOMMAND from outside
// (the menu lives in the tool's process, where another cannot read it under
// Wine; SystemHoldsTest reads its marks there): the countdown box read through
// its controls, its counting, the real sleep call (Wine's SetSuspendState
// returns at once, as after a wake) and the Done box after it, every way of
// cancelling it, the tool's close and the session's end under it, and the
// choice gone after every end. "Shut down when done" ends the Wine session,
// so it has a test program and a Wine prefix of its own (WindowShutdownTest).

#include "DesktopDriver.h"
#include "EncodeRuns.h"
#include "TextConversion.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include "drop_window/core/RunMenu.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

const wchar_t kSleepText[] = L"Encode completed successfully!\n\nThe computer will go to sleep in ";
const char kSuccess[] = "write VERSION 1 0 :1\nwrite ENC_START 1 10\nwrite PASS_START\n"
                        "write PROGRESS 10 1000 25 0\nwrite PASS_END\nwrite ENC_END\n";

// The seconds that the countdown's text says are left; -1 if it says no such thing.
int SecondsLeft(const BoxControls& box, const std::wstring& start) {
    if (box.Text.rfind(start, 0) != 0) {
        return -1;
    }
    const std::wstring rest = box.Text.substr(start.size());
    const int seconds = std::wcstol(rest.c_str(), nullptr, 10);
    const std::wstring expected =
        std::to_wstring(seconds) + (seconds == 1 ? L" second." : L" seconds.");
    return rest == expected ? seconds : -1;
}

// A successful run after a choice shows the countdown, which is checked here.
::testing::AssertionResult CountdownShows(const ToolSession& tool, BoxControls& box) {
    const ::testing::AssertionResult dropped = DropScript(tool, L"clip.avs", kSuccess);
    if (!dropped) {
        return dropped;
    }
    box = WaitForBoxReading(tool.ProcessId(), kSleepText);
    if (!box) {
        return ::testing::AssertionFailure() << "no box";
    }
    if (box.Title != L"TolvaneDrop" || SecondsLeft(box, kSleepText) < 1) {
        return ::testing::AssertionFailure()
               << "the box reads " << Narrow(box.Title) << ": " << Narrow(box.Text);
    }
    if (box.Buttons.size() != 2 || box.Buttons[0].Text != L"Sleep now" ||
        box.Buttons[1].Text != L"Cancel" || box.Buttons[1].Id != IDCANCEL) {
        return ::testing::AssertionFailure() << "other buttons, " << box.Buttons.size();
    }
    if (!box.HasIcon) {
        return ::testing::AssertionFailure() << "no icon";
    }
    return ::testing::AssertionSuccess();
}

// The next successful run ends with the Done box: no choice is left over.
::testing::AssertionResult NoChoiceIsLeft(const ToolSession& tool) {
    const ::testing::AssertionResult dropped = DropScript(tool, L"again.avs", kSuccess);
    if (!dropped) {
        return dropped;
    }
    return BoxEndsTheRun(tool, L"Done", L"Encode completed successfully!");
}

TEST(WindowWhenDone, TheCountdownCountsAndSleepNowSleepsThenShowsTheDoneBox) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    tool.ChooseMenuItem(kSleepWhenDoneCommand); // idle: for the next run
    BoxControls box;
    ASSERT_TRUE(CountdownShows(tool, box));
    EXPECT_TRUE(tool.IsIdle()) << tool.VisibleControls();
    const int first = SecondsLeft(box, kSleepText);
    EXPECT_GE(first, 50) << Narrow(box.Text);
    // Counting: a reading more than a second later shows fewer seconds.
    ::Sleep(1100);
    const int second = SecondsLeft(ReadBoxControls(box.Window), kSleepText);
    EXPECT_GE(second, 1);
    EXPECT_LT(second, first);

    MessageBoxInfo countdown;
    countdown.Window = box.Window;
    ASSERT_TRUE(PressBoxButton(countdown, box.ButtonId(L"Sleep now")));
    // Wine's SetSuspendState returns as the real one does after the wake.
    EXPECT_TRUE(BoxEndsTheRun(tool, L"Done", L"Encode completed successfully!"));
    EXPECT_TRUE(NoChoiceIsLeft(tool));
}

TEST(WindowWhenDone, CancelEscAndTheBoxsCloseLeaveTheComputerAloneAndClearTheChoice) {
    enum class Way { CancelButton, Esc, Close };
    const struct {
        const char* Name;
        Way How;
    } cases[] = {
        {"Cancel", Way::CancelButton},
        {"Esc", Way::Esc},
        {"the box's close", Way::Close},
    };
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        tool.ChooseMenuItem(kSleepWhenDoneCommand);
        BoxControls box;
        ASSERT_TRUE(CountdownShows(tool, box));
        switch (c.How) {
        case Way::CancelButton: {
            MessageBoxInfo countdown;
            countdown.Window = box.Window;
            ASSERT_TRUE(PressBoxButton(countdown, IDCANCEL));
            break;
        }
        case Way::Esc:
            ASSERT_TRUE(BringToFront(box.Window));
            PressKey(VK_ESCAPE);
            break;
        case Way::Close:
            ::PostMessageW(box.Window, WM_CLOSE, 0, 0);
            break;
        }
        ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(box.Window); })) << "the box stays";
        // No sleep, so no Done box after it.
        EXPECT_TRUE(NoBoxShows(tool));
        EXPECT_TRUE(tool.IsIdle()) << tool.VisibleControls();
        EXPECT_TRUE(NoChoiceIsLeft(tool));
    }
}

// A choice made during a run is for that run; every end but a success shows
// what it shows without one, and clears it.
TEST(WindowWhenDone, EveryOtherEndShowsWhatItAlwaysShowsAndClearsTheChoice) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    {
        SCOPED_TRACE("a Stop");
        ASSERT_TRUE(StartRunUntilClose(tool));
        const RunningEncoder encoder(tool);
        tool.ChooseMenuItem(kSleepWhenDoneCommand);
        ASSERT_TRUE(StopEndsTheRun(tool, encoder));
        EXPECT_TRUE(NoBoxShows(tool));
        EXPECT_TRUE(NoChoiceIsLeft(tool));
    }
    const struct {
        const char* Name;
        const char* Script;
        std::wstring Text;
    } cases[] = {
        {"an exit in the middle", "write VERSION 1 0 :1\nwrite ENC_START 1 10\nexit 3\n",
         L"Tolvane exited before reporting the end of the encode (exit code 3)."},
        {"an ERROR said why", "write ERROR :Cannot open file\nexit 1\n", L"Cannot open file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        tool.ChooseMenuItem(kSleepWhenDoneCommand); // idle: for this run
        ASSERT_TRUE(DropScript(tool, L"clip.avs", c.Script));
        EXPECT_TRUE(BoxEndsTheRun(tool, L"Error", c.Text));
        EXPECT_TRUE(NoChoiceIsLeft(tool));
    }
}

TEST(WindowWhenDone, ClosingTheToolUnderTheCountdownCancelsItAndCloses) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    tool.ChooseMenuItem(kSleepWhenDoneCommand);
    BoxControls box;
    ASSERT_TRUE(CountdownShows(tool, box));
    ::PostMessageW(tool.Window(), WM_CLOSE, 0, 0);
    // A sleep would have left the Done box open, and the tool with it.
    EXPECT_TRUE(ExitsCleanly(tool));
}

TEST(WindowWhenDone, TheSessionsEndUnderTheCountdownIsAllowed) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    tool.ChooseMenuItem(kSleepWhenDoneCommand);
    BoxControls box;
    ASSERT_TRUE(CountdownShows(tool, box));
    EXPECT_EQ(tool.Send(WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(tool.Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    tool.Send(WM_ENDSESSION, TRUE, 0);
    EXPECT_TRUE(ExitsCleanly(tool));
}

} // namespace
