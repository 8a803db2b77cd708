// Closing the real window: at once while idle, after a question during a run,
// after the encoder has really stopped, and never while one of the tool's
// boxes is open, whose answer comes first.

#include "DesktopDriver.h"
#include "EncodeRuns.h"
#include "TextConversion.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const wchar_t kCloseQuestion[] = L"An encode is running. Stop it and close TolvaneDrop?";
const wchar_t kLeaveRunningQuestion[] =
    L"Tolvane has not stopped yet. Close TolvaneDrop anyway and leave it running?";
const wchar_t kWaitingForStop[] = L"\r\n\r\nWaiting for Tolvane to stop...";

// Closes the window as its close button would, and answers the question that
// comes with `button`.
::testing::AssertionResult CloseAndAnswer(const ToolSession& tool, const wchar_t* question,
                                          int button) {
    ::PostMessageW(tool.Window(), WM_CLOSE, 0, 0);
    const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId());
    if (!box) {
        return ::testing::AssertionFailure() << "no question when closing";
    }
    if (box.Text != question) {
        return ::testing::AssertionFailure() << "the question reads: " << Narrow(box.Text);
    }
    if (!PressBoxButton(box, button)) {
        return ::testing::AssertionFailure() << "the question box did not go";
    }
    return ::testing::AssertionSuccess();
}

// Still there, answering, and waiting for the encoder to stop.
::testing::AssertionResult WaitsForTheEncoder(const ToolSession& tool) {
    if (!WaitUntil([&] { return tool.StatusText() == kWaitingForStop; })) {
        return ::testing::AssertionFailure() << "status is \"" << Narrow(tool.StatusText()) << "\"";
    }
    if (tool.HasExited() || !tool.Responds()) {
        return ::testing::AssertionFailure() << "the tool is gone or does not respond";
    }
    if (!tool.IsBusy()) {
        return ::testing::AssertionFailure() << "not busy: " << tool.VisibleControls();
    }
    return ::testing::AssertionSuccess();
}

TEST(WindowCloseTest, ClosingWhileIdleEndsTheProgram) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ::PostMessageW(tool.Window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(ExitsCleanly(tool));
}

TEST(WindowCloseTest, ClosingDuringARunAsksFirstAndYesStopsTheEncoderAndEndsTheProgram) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(StartRunUntilClose(tool));
    {
        const RunningEncoder encoder(tool);
        ASSERT_TRUE(encoder);
        ASSERT_TRUE(CloseAndAnswer(tool, kCloseQuestion, IDNO));

        // No: the run goes on, and Stop still ends it.
        ASSERT_TRUE(NoBoxShows(tool));
        EXPECT_FALSE(tool.HasExited());
        EXPECT_TRUE(encoder.IsRunning());
        EXPECT_TRUE(tool.IsBusy()) << tool.VisibleControls();
        ASSERT_TRUE(StopEndsTheRun(tool, encoder));
    }

    ASSERT_TRUE(StartRunUntilClose(tool));
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);
    ASSERT_TRUE(CloseAndAnswer(tool, kCloseQuestion, IDYES));

    // Yes: the encoder gets its close request and the program ends cleanly.
    EXPECT_TRUE(encoder.WaitForCleanExit());
    EXPECT_TRUE(ExitsCleanly(tool));
}

TEST(WindowCloseTest, ACloseRequestUnderABoxIsCarriedOutOnceTheBoxIsAnswered) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    {
        SCOPED_TRACE("idle, under the Done box");
        ASSERT_TRUE(DropScript(tool, L"done.avs", "write ENC_END\n"));
        const MessageBoxInfo done = WaitForMessageBox(tool.ProcessId());
        ASSERT_TRUE(done);
        ASSERT_EQ(done.Title, L"Done");
        ::PostMessageW(tool.Window(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(tool.Responds());
        EXPECT_FALSE(tool.HasExited());
        EXPECT_TRUE(FindMessageBox(tool.ProcessId())) << "the box went with the close request";
        ASSERT_TRUE(PressBoxButton(done, IDOK));
        EXPECT_TRUE(ExitsCleanly(tool));
    }

    ToolSession busy;
    ASSERT_EQ(busy.StartFailure(), "");
    SCOPED_TRACE("during a run, under the encoder's ERROR box");
    ASSERT_TRUE(DropScript(busy, L"error.avs",
                           "window\nwrite VERSION 1 0 :1\nwrite ERROR :Checkpoint\nwait-close\n"));
    const MessageBoxInfo error = WaitForMessageBox(busy.ProcessId());
    ASSERT_TRUE(error);
    ASSERT_EQ(error.Text, L"Checkpoint");
    const RunningEncoder encoder(busy);
    ASSERT_TRUE(encoder);
    ::PostMessageW(busy.Window(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(busy.Responds());
    EXPECT_FALSE(busy.HasExited());
    ASSERT_TRUE(PressBoxButton(error, IDOK));
    // The encode still runs, so the close goes through its question.
    const MessageBoxInfo question = WaitForMessageBox(busy.ProcessId());
    ASSERT_TRUE(question);
    EXPECT_EQ(question.Text, kCloseQuestion);
    ASSERT_TRUE(PressBoxButton(question, IDYES));
    EXPECT_TRUE(encoder.WaitForCleanExit());
    EXPECT_TRUE(ExitsCleanly(busy));
}

// The close request cannot reach the encoder's window for the first seconds;
// Yes keeps the tool until it can, and until the encoder has stopped.
TEST(WindowCloseTest, YesWaitsUntilTheRequestReachesTheEncoderAndItHasStopped) {
    const struct {
        const char* Name;
        const char* Script;
    } cases[] = {
        {"before the encoder announced its window",
         "write VERSION 1 0 :1\nsleep 4000\nwindow\nwait-close\n"},
        {"while the encoder's window hangs",
         "window\nwrite VERSION 1 0 :1\nhang 4000\nwait-close\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ToolSession tool;
        ASSERT_EQ(tool.StartFailure(), "");
        ASSERT_TRUE(StartRun(tool, c.Script, L"Tolvane v1"));
        const RunningEncoder encoder(tool);
        ASSERT_TRUE(encoder);
        ASSERT_TRUE(CloseAndAnswer(tool, kCloseQuestion, IDYES));
        EXPECT_TRUE(WaitsForTheEncoder(tool));
        EXPECT_TRUE(encoder.IsRunning());
        EXPECT_TRUE(encoder.WaitForCleanExit());
        EXPECT_TRUE(ExitsCleanly(tool));
    }
}

TEST(WindowCloseTest, ASecondCloseWhileWaitingOffersToLeaveTheEncoderRunning) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    // The encoder never announces a window: no close request can reach it.
    ASSERT_TRUE(StartRunWithoutWindow(tool));
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);
    ASSERT_TRUE(CloseAndAnswer(tool, kCloseQuestion, IDYES));
    ASSERT_TRUE(WaitsForTheEncoder(tool));

    ASSERT_TRUE(CloseAndAnswer(tool, kLeaveRunningQuestion, IDNO));
    EXPECT_TRUE(WaitsForTheEncoder(tool));
    EXPECT_TRUE(NoBoxShows(tool));

    ASSERT_TRUE(CloseAndAnswer(tool, kLeaveRunningQuestion, IDYES));
    EXPECT_TRUE(ExitsCleanly(tool));
    // The tool never ends the encoder; the session's end does.
    EXPECT_TRUE(encoder.IsRunning());
}

} // namespace
