// What the user does to the real window while it waits or while a run is
// busy: the Stop button and the hidden key sequence.

#include "DesktopDriver.h"
#include "DragFiles.h"
#include "EncodeRuns.h"
#include "TextConversion.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t kKeysTitle[] = L"Two-thousand-zero-zero purple Pokemons!";
const wchar_t kKeysText[] = L"Dedicated to Verin :)";

// Types `text` into the window and answers the dedication box if it shows.
// Ends with a blank, which toggles the focused check box: once that shows,
// every key before it has been handled.
::testing::AssertionResult TypeIntoWindow(const ToolSession& tool, const std::wstring& text,
                                          bool expectBox) {
    if (!BringToFront(tool.Window())) {
        return ::testing::AssertionFailure() << "the window does not come to the front";
    }
    if (expectBox) {
        TypeText(text);
        const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId());
        if (!box) {
            return ::testing::AssertionFailure() << "no box after typing " << Narrow(text);
        }
        if (box.Title != kKeysTitle || box.Text != kKeysText) {
            return ::testing::AssertionFailure()
                   << "box " << Narrow(box.Title) << ": " << Narrow(box.Text);
        }
        if (!PressBoxButton(box, IDOK)) {
            return ::testing::AssertionFailure() << "the box does not close";
        }
        return NoBoxShows(tool);
    }
    const HWND focus = tool.FocusedControl();
    if (focus != tool.Controls().TwoPass && focus != tool.Controls().Overwrite) {
        return ::testing::AssertionFailure() << "no check box has the focus";
    }
    const bool before = tool.IsChecked(focus);
    TypeText(text + L" ");
    if (!WaitUntil([&] { return tool.IsChecked(focus) != before; })) {
        return ::testing::AssertionFailure() << "the keys were not handled";
    }
    return NoBoxShows(tool);
}

// The press moves the focus to the button; once the button no longer shows
// pressed, the click has been handled.
bool StopPressHandled(const ToolSession& tool) {
    return WaitUntil([&] {
        DWORD_PTR state = BST_PUSHED;
        ::SendMessageTimeoutW(tool.Controls().Stop, BM_GETSTATE, 0, 0, SMTO_NORMAL, kGenerousWaitMs,
                              &state);
        return tool.FocusedControl() == tool.Controls().Stop && (state & BST_PUSHED) == 0;
    });
}

// True if the window's thread takes a message within `ms`; a thread busy
// elsewhere, not looking at its messages, does not.
bool AnswersWithin(HWND window, UINT ms) {
    DWORD_PTR ignored = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, ms, &ignored) != 0;
}

TEST(WindowControlTest, StopAsksTheEncoderToCloseAndTheWindowReturnsToIdleWithoutABox) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(StartRunUntilClose(tool));
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);

    ASSERT_TRUE(StopEndsTheRun(tool, encoder));
    EXPECT_TRUE(NoBoxShows(tool));
}

TEST(WindowControlTest, StopBeforeTheEncoderAnnouncedItsWindowDoesNothing) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(StartRunWithoutWindow(tool));
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);

    ASSERT_TRUE(ClickCentreOf(tool.Controls().Stop));
    ASSERT_TRUE(StopPressHandled(tool));
    ASSERT_TRUE(tool.Responds());
    EXPECT_TRUE(encoder.IsRunning());
    EXPECT_TRUE(tool.IsBusy()) << tool.VisibleControls();
    // A Stop that reached nobody explains nothing: an end of the encoder
    // hours later is reported as any other unfinished encode.
    ASSERT_TRUE(encoder.Terminate(3));
    EXPECT_TRUE(BoxEndsTheRun(
        tool, L"Error", L"Tolvane exited before reporting the end of the encode (exit code 3)."));
}

// An encoder that encodes on the thread of its window looks at its messages
// only now and then. A Stop pressed in between reaches it when it looks again,
// and the run ends as a Stop does, without a box; the tool answers all the while.
TEST(WindowControlTest, StopWhileTheEncodersWindowIsBusyReachesItWhenItLooksAgain) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    // Had the Stop been lost, the encoder would go on to exit with code 3: an Error box.
    ASSERT_TRUE(StartRun(tool,
                         "window\nwrite VERSION 1 0 :1\nwrite ENC_START 1 1000\nwrite PASS_START\n"
                         "write PROGRESS 101 1000 25 1000\nhang 6000\nexit 3\n",
                         L"Frame 101/1000"));
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);
    const HWND encoderWindow = encoder.Window();
    ASSERT_NE(encoderWindow, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !AnswersWithin(encoderWindow, 200); }))
        << "the encoder's window was never busy";

    ASSERT_TRUE(ClickCentreOf(tool.Controls().Stop));
    ASSERT_TRUE(StopPressHandled(tool));
    EXPECT_FALSE(AnswersWithin(encoderWindow, 200)) << "the busy time was over before the Stop";
    int answers = 0;
    const ULONGLONG giveUp = ::GetTickCount64() + kGenerousWaitMs;
    while (encoder.IsRunning() && !AnswersWithin(encoderWindow, 100) &&
           ::GetTickCount64() < giveUp) {
        ASSERT_TRUE(tool.Responds()) << "the tool did not answer while the encoder was busy";
        ++answers;
    }
    EXPECT_GT(answers, 0);

    EXPECT_TRUE(encoder.WaitForCleanExit()) << "the Stop did not reach the encoder";
    EXPECT_TRUE(tool.WaitForIdle()) << tool.VisibleControls();
    EXPECT_TRUE(NoBoxShows(tool));
}

TEST(WindowControlTest, TheHiddenWordShowsTheDedicationWhetherIdleOrBusy) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    struct Case {
        const wchar_t* Keys;
        bool ShowsBox;
    };
    // In this order: what each leaves in the key trail matters to the next.
    const Case idle[] = {
        {L"knob", true},
        {L"KNOB", false}, // the comparison is exact
        {L"kno", false},  // not yet the whole word
        {L"xknob", true}, // a letter before the word does not matter
    };
    for (const Case& c : idle) {
        SCOPED_TRACE(Narrow(c.Keys));
        EXPECT_TRUE(TypeIntoWindow(tool, c.Keys, c.ShowsBox));
        EXPECT_TRUE(tool.IsIdle()) << tool.VisibleControls();
    }

    ASSERT_TRUE(StartRunUntilClose(tool));
    SCOPED_TRACE("during a run");
    EXPECT_TRUE(TypeIntoWindow(tool, L"knob", true));
    // The run goes on after the box, and ends at Stop.
    EXPECT_TRUE(tool.IsBusy()) << tool.VisibleControls();
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);
    EXPECT_TRUE(StopEndsTheRun(tool, encoder));
}

} // namespace
