// What the user does to the real window while it waits or while a run is
// busy: the Stop button, the hidden key sequence, and closing the window.

#include "DesktopDriver.h"
#include "DragFiles.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t kKeysTitle[] = L"Two-thousand-zero-zero purple Pokemons!";
const wchar_t kKeysText[] = L"Dedicated to Verin :)";
const wchar_t kCloseQuestion[] = L"An encode is running. Stop it and close TolvaneDrop?";

// The one running encoder of the session, opened for waiting on its exit.
class EncoderProcess {
  public:
    explicit EncoderProcess(const ToolSession& tool) {
        const std::vector<DWORD> running = tool.RunningEncoders();
        if (running.size() == 1) {
            process_ =
                ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, running[0]);
        }
    }
    ~EncoderProcess() {
        if (process_ != nullptr) {
            ::CloseHandle(process_);
        }
    }
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    explicit operator bool() const { return process_ != nullptr; }
    bool IsRunning() const { return ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
    // True once it has exited with code 0, as the stand-in does on WM_CLOSE.
    bool WaitForCleanExit() const {
        DWORD code = 1;
        return ::WaitForSingleObject(process_, kGenerousWaitMs) == WAIT_OBJECT_0 &&
               ::GetExitCodeProcess(process_, &code) && code == 0;
    }

  private:
    HANDLE process_ = nullptr;
};

// Drops a script and waits until the run shows `status` (which the encoder
// writes after INIT, so that a close request reaches it from then on).
::testing::AssertionResult StartRun(const ToolSession& tool, const std::string& script,
                                    const std::wstring& status) {
    const std::wstring source = tool.WriteScript(L"run.avs", script);
    const DragResult drag = DragFilesTo(tool.DropPoint(), {source}, tool.Folder());
    if (drag.Outcome != DragOutcome::Accepted) {
        return ::testing::AssertionFailure() << "drag " << drag.Describe();
    }
    if (!WaitUntil([&] { return tool.StatusText().find(status) != std::wstring::npos; })) {
        return ::testing::AssertionFailure() << "status is \"" << Narrow(tool.StatusText()) << "\"";
    }
    return ::testing::AssertionSuccess();
}

// A run whose encoder announces its window, reports some progress and then
// waits for its close request. Each run reports another frame, so that the
// status of the run before cannot pass for this one's.
::testing::AssertionResult StartRunUntilClose(const ToolSession& tool) {
    static int runs = 0;
    const std::string frame = std::to_string(100 + ++runs);
    const std::string progress = "write PROGRESS " + frame + " 1000 25 1000\n";
    return StartRun(tool,
                    "window\nwrite VERSION 1 0 :1\nwrite ENC_START 1 1000\nwrite PASS_START\n" +
                        progress + "wait-close\n",
                    L"Frame " + Widen(frame) + L"/1000");
}

// Nothing more is pending in the tool and it shows no box.
::testing::AssertionResult NoBoxShows(const ToolSession& tool) {
    if (!tool.Responds()) {
        return ::testing::AssertionFailure() << "the tool does not respond";
    }
    const MessageBoxInfo box = FindMessageBox(tool.ProcessId());
    if (box) {
        return ::testing::AssertionFailure()
               << "a box shows: " << Narrow(box.Title) << ": " << Narrow(box.Text);
    }
    return ::testing::AssertionSuccess();
}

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

TEST(WindowControlTest, StopAsksTheEncoderToCloseAndTheWindowReturnsToIdleWithoutABox) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(StartRunUntilClose(tool));
    const EncoderProcess encoder(tool);
    ASSERT_TRUE(encoder);

    ASSERT_TRUE(ClickCentreOf(tool.Controls().Stop));
    EXPECT_TRUE(encoder.WaitForCleanExit());
    EXPECT_TRUE(tool.WaitForIdle()) << tool.VisibleControls();
    EXPECT_TRUE(NoBoxShows(tool));
}

TEST(WindowControlTest, StopBeforeTheEncoderAnnouncedItsWindowDoesNothing) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(StartRun(tool, "write VERSION 1 0 :1\nsleep 600000\n", L"Tolvane v1"));
    const EncoderProcess encoder(tool);
    ASSERT_TRUE(encoder);

    ASSERT_TRUE(ClickCentreOf(tool.Controls().Stop));
    // The press moves the focus to the button; once the button no longer
    // shows pressed, the click has been handled.
    ASSERT_TRUE(WaitUntil([&] {
        DWORD_PTR state = BST_PUSHED;
        ::SendMessageTimeoutW(tool.Controls().Stop, BM_GETSTATE, 0, 0, SMTO_NORMAL, kGenerousWaitMs,
                              &state);
        return tool.FocusedControl() == tool.Controls().Stop && (state & BST_PUSHED) == 0;
    }));
    ASSERT_TRUE(tool.Responds());
    EXPECT_TRUE(encoder.IsRunning());
    EXPECT_TRUE(tool.IsBusy()) << tool.VisibleControls();
    // The encoder is ended here; the run then ends quietly.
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
    const EncoderProcess encoder(tool);
    ASSERT_TRUE(encoder);
    ASSERT_TRUE(ClickCentreOf(tool.Controls().Stop));
    EXPECT_TRUE(encoder.WaitForCleanExit());
    EXPECT_TRUE(tool.WaitForIdle()) << tool.VisibleControls();
}

TEST(WindowControlTest, ClosingWhileIdleEndsTheProgram) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ::PostMessageW(tool.Window(), WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(tool.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);
}

// Closes the busy window and answers its question with `button`.
testing::AssertionResult CloseAndAnswer(const ToolSession& tool, int button) {
    ::PostMessageW(tool.Window(), WM_CLOSE, 0, 0);
    const MessageBoxInfo question = WaitForMessageBox(tool.ProcessId());
    if (!question) {
        return testing::AssertionFailure() << "no question when closing during a run";
    }
    if (question.Text != kCloseQuestion) {
        return testing::AssertionFailure() << "the question reads: " << Narrow(question.Text);
    }
    if (!PressBoxButton(question, button)) {
        return testing::AssertionFailure() << "the question box did not go";
    }
    return testing::AssertionSuccess();
}

TEST(WindowControlTest, ClosingDuringARunAsksFirstAndYesStopsTheEncoderAndEndsTheProgram) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(StartRunUntilClose(tool));
    {
        const EncoderProcess encoder(tool);
        ASSERT_TRUE(encoder);
        ASSERT_TRUE(CloseAndAnswer(tool, IDNO));

        // No: the run goes on, and Stop still ends it.
        ASSERT_TRUE(NoBoxShows(tool));
        EXPECT_FALSE(tool.HasExited());
        EXPECT_TRUE(encoder.IsRunning());
        EXPECT_TRUE(tool.IsBusy()) << tool.VisibleControls();
        ASSERT_TRUE(ClickCentreOf(tool.Controls().Stop));
        EXPECT_TRUE(encoder.WaitForCleanExit());
        EXPECT_TRUE(tool.WaitForIdle()) << tool.VisibleControls();
    }

    ASSERT_TRUE(StartRunUntilClose(tool));
    const EncoderProcess encoder(tool);
    ASSERT_TRUE(encoder);
    ASSERT_TRUE(CloseAndAnswer(tool, IDYES));

    // Yes: the encoder gets its close request and the program ends cleanly.
    EXPECT_TRUE(encoder.WaitForCleanExit());
    DWORD exitCode = 1;
    ASSERT_TRUE(tool.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);
}

} // namespace
