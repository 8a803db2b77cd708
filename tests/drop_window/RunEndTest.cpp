// The end of a run: the box that ends it and what it says, what follows a
// run chosen for sleep or shutdown, and the error path, out of memory too.

#include "drop_window/core/EncodeRun.h"

#include "RunActs.h"
#include "EncodeRunAccess.h"
#include "RecordingHolds.h"
#include "RecordingPower.h"
#include "RecordingWindow.h"
#include "ScriptedPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <new>

#include <string>
#include <vector>

namespace {

// The box that ends a run stands over the status as the run left it: at the
// line that failed, or at the encoder's last line, minimised or not; never
// over "Waiting for Tolvane to start...". Under it the tool reads no more of
// the encoder's output: the run is over.
TEST(RunEnd, TheLastBoxStandsOverTheStatusOfItsLineAndReadsNothing) {
    const struct {
        const char* Name;
        std::deque<std::vector<std::wstring>> Polls;
        uint32_t ExitCode;
        const wchar_t* Box;
        const wchar_t* Status; // the start of what the status shows under the box
    } cases[] = {
        {"a malformed line after a burst",
         {{L"ENC_START 1 10", L"PASS_START", L"PROGRESS 1 1 1 1"},
          {L"PROGRESS 2 1 1 1", L"INIT x", L"PROGRESS 3 1 1 1"}},
         0,
         L"failure",
         L"\r\nPass 1/1 (20%)\r\nFrame 2/10"},
        {"a fault that leaves its own text",
         {{L"ENC_START 0 10", L"PROGRESS 4 1 1 1"}},
         0,
         L"failure",
         L"\r\nPass 0/0 (40%)\r\nFrame 4/10"},
        {"an exit without ENC_END",
         {{L"ENC_START 1 10", L"PASS_START"}, {L"PROGRESS 6 1 1 1"}},
         1,
         L"failure",
         L"\r\nPass 1/1 (60%)\r\nFrame 6/10"},
        {"an exit at the first line",
         {{L"ENC_START 1 10", L"PASS_START", L"PROGRESS 7 1 1 1"}},
         1,
         L"failure",
         L"\r\nPass 1/1 (70%)\r\nFrame 7/10"},
        {"success",
         {{L"ENC_START 1 10", L"PASS_START", L"PASS_END", L"ENC_END"}},
         0,
         L"info",
         L"\r\n\r\nPass 1/1\r\nComplete"},
    };
    for (const auto& c : cases) {
        for (const bool minimised : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (minimised ? ", minimised" : ""));
            RecordingWindow window;
            ScriptedPort port;
            RunLifecycle lifecycle;
            EncodeRun run{window, port, lifecycle, L"."};
            port.Polls = c.Polls;
            port.ExitCodeValue = c.ExitCode;
            window.Minimised = minimised;
            std::wstring underBox;
            window.UnderBox = [&](const std::wstring& box) {
                if (box == c.Box) {
                    underBox = window.LastStatus();
                    run.DrainPipe(); // the window's timer, had it been started
                }
            };
            lifecycle.Drop(1);
            run.Carry(lifecycle.StartTimerFired());
            ASSERT_EQ(window.Only(c.Box).size(), 1u);
            EXPECT_EQ(underBox.rfind(c.Status, 0), 0u)
                << std::string(underBox.begin(), underBox.end());
            EXPECT_TRUE(window.Flowing.empty());
            EXPECT_EQ(port.Keeps, 0);
        }
    }
}

// An encoder that exits without ENC_END failed, unless a Stop of the user
// reached it or it said why with ERROR; the box claims only what the tool knows.
TEST(RunEnd, SaysWhatTheToolKnows) {
    const wchar_t* const kUnfinished = L"Tolvane exited before reporting the end of the encode";
    const struct {
        const char* Name;
        std::deque<std::vector<std::wstring>> Polls;
        uint32_t ExitCode;
        bool PressStop; // at the first wait
        std::vector<std::wstring> Kinds;
        std::wstring Failure;
    } cases[] = {
        {"ENC_END, whatever the exit code",
         {{L"ENC_END"}},
         5,
         false,
         {L"busy", L"wait", L"idle", L"info"},
         L""},
        {"an exit without ENC_END",
         {{L"ENC_START 1 10", L"PASS_START"}},
         3,
         false,
         {L"busy", L"wait", L"failure", L"idle"},
         L" (exit code 3)."},
        // Ended well before it began, as after its own question was cancelled.
        {"a clean exit before ENC_START",
         {{L"VERSION 1 0 1.0"}},
         0,
         false,
         {L"busy", L"wait", L"idle"},
         L""},
        {"a failing exit before ENC_START",
         {{}},
         2,
         false,
         {L"busy", L"wait", L"failure", L"idle"},
         L" (exit code 2)."},
        {"a clean exit after ENC_START",
         {{L"ENC_START 1 10"}},
         0,
         false,
         {L"busy", L"wait", L"failure", L"idle"},
         L" (exit code 0)."},
        {"a crash",
         {{L"ENC_START 1 10"}, {L"PASS_START"}},
         0xC0000005u,
         false,
         {L"busy", L"wait", L"wait", L"failure", L"idle"},
         L" (exit code 0xC0000005)."},
        {"an ERROR said why",
         {{L"ERROR :Disk full"}},
         1,
         false,
         {L"busy", L"error", L"wait", L"idle"},
         L""},
        {"a Stop", {{L"INIT 7"}, {}}, 0, true, {L"busy", L"wait", L"wait", L"idle"}, L""},
        // The request reached nobody: the encoder's exit that follows is unexplained.
        {"a Stop before INIT",
         {{}, {L"ENC_START 1 10"}},
         0,
         true,
         {L"busy", L"wait", L"wait", L"failure", L"idle"},
         L" (exit code 0)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingWindow window;
        ScriptedPort port;
        RunLifecycle lifecycle;
        EncodeRun run{window, port, lifecycle, L"."};
        port.Polls = c.Polls;
        port.ExitCodeValue = c.ExitCode;
        lifecycle.Drop(1);
        lifecycle.StartTimerFired();
        bool pressed = false;
        window.OnWait = [&] {
            if (c.PressStop && !pressed) {
                pressed = true;
                run.Carry(lifecycle.Stop());
            }
            return true;
        };
        EXPECT_EQ(run.RunEncode(), RunAction::None);
        std::vector<std::wstring> kinds;
        for (const auto& call : window.Calls) {
            if (call.What != L"status" && call.What != L"progress") {
                kinds.push_back(call.What);
            }
        }
        EXPECT_EQ(kinds, c.Kinds);
        const auto failures = window.Only(L"failure");
        if (!c.Failure.empty()) {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].Text, kUnfinished + c.Failure);
        } else {
            EXPECT_TRUE(failures.empty());
        }
        EXPECT_EQ(lifecycle.State(), RunState::Idle);
        EXPECT_EQ(port.Closes, 1);
        EXPECT_EQ(port.CloseCalls, 1);
        EXPECT_EQ(port.CloseCallsBeforeEnd, 0);
    }
}

// What follows a run that the user chose sleep or shutdown for: after a
// success, the countdown instead of the Done box, then the action, or the
// system's refusal in an Error box; every other end shows what it shows
// without a choice, and nothing more. At every end the choice is gone.
TEST(WhenDoneEnd, OnlyASuccessActsAndEveryEndClearsTheChoice) {
    const wchar_t* const kDone = L"Done: Encode completed successfully!";
    const std::wstring kPrivilege = L"A required privilege is not held by the client.";
    const struct {
        const char* Name;
        WhenDone Choice;
        bool ChosenWhileIdle; // else at the run's first wait
        std::deque<std::vector<std::wstring>> Polls;
        bool FailStart;
        Act AtFirstWait;
        bool CountdownActs;
        bool Refused; // by the system
        std::vector<std::wstring> Kinds;
        std::vector<std::wstring> Power;
        std::wstring LastBox; // the text of the last box, its start; "" for none
        bool CanCountDown = true;
    } cases[] = {
        {"a success, to sleep",
         WhenDone::Sleep,
         true,
         {{L"INIT 7", L"ENC_END"}},
         false,
         Act::Nothing,
         true,
         false,
         {L"busy", L"idle", L"countdown", L"info"},
         {L"sleep"},
         kDone},
        {"a success, to shut down",
         WhenDone::ShutDown,
         false,
         {{L"INIT 7"}, {L"ENC_END"}},
         false,
         Act::Nothing,
         true,
         false,
         // Another program or the user may still refuse the shutdown: the
         // Done box says how the encode ended, and a shutdown that goes on
         // closes the idle tool under it.
         {L"busy", L"idle", L"countdown", L"info"},
         {L"shut down"},
         L"Done: Encode completed successfully!"},
        {"a success, the countdown cancelled",
         WhenDone::ShutDown,
         true,
         {{L"ENC_END"}},
         false,
         Act::Nothing,
         false,
         false,
         {L"busy", L"idle", L"countdown"},
         {},
         L""},
        {"sleep refused",
         WhenDone::Sleep,
         false,
         {{L"INIT 7"}, {L"ENC_END"}},
         false,
         Act::Nothing,
         true,
         true,
         {L"busy", L"idle", L"countdown", L"failure"},
         {L"sleep"},
         L"The computer could not be put to sleep: " + kPrivilege},
        {"shutdown refused",
         WhenDone::ShutDown,
         true,
         {{L"ENC_END"}},
         false,
         Act::Nothing,
         true,
         true,
         {L"busy", L"idle", L"countdown", L"failure"},
         {L"shut down"},
         L"The computer could not be shut down: " + kPrivilege},
        {"a success without a choice",
         WhenDone::Nothing,
         true,
         {{L"ENC_END"}},
         false,
         Act::Nothing,
         true,
         false,
         {L"busy", L"idle", L"info"},
         {},
         kDone},
        {"an unfinished encode",
         WhenDone::ShutDown,
         true,
         {{L"ENC_START 1 10"}},
         false,
         Act::Nothing,
         true,
         false,
         {L"busy", L"failure", L"idle"},
         {},
         L"Tolvane exited before reporting the end of the encode (exit code 0)."},
        {"an ERROR said why",
         WhenDone::Sleep,
         false,
         {{L"INIT 7"}, {L"ERROR :Disk full"}},
         false,
         Act::Nothing,
         true,
         false,
         {L"busy", L"error", L"idle"},
         {},
         L"Disk full"},
        {"the error path",
         WhenDone::ShutDown,
         true,
         {{L"ENC_END", L"INIT x"}},
         false,
         Act::Nothing,
         true,
         false,
         {L"busy", L"failure", L"idle"},
         {},
         L"Argument 0 is not"},
        {"the start failing",
         WhenDone::Sleep,
         true,
         {},
         true,
         Act::Nothing,
         true,
         false,
         {L"busy", L"failure", L"idle"},
         {},
         L"Unable to create the process"},
        {"a Stop",
         WhenDone::ShutDown,
         false,
         {{L"INIT 7"}, {}},
         false,
         Act::Stop,
         true,
         false,
         {L"busy", L"idle"},
         {},
         L""},
        {"a Stop, and ENC_END all the same",
         WhenDone::ShutDown,
         true,
         {{L"INIT 7"}, {L"ENC_END"}},
         false,
         Act::Stop,
         true,
         false,
         {L"busy", L"idle", L"info"},
         {},
         kDone},
        {"the tool closing",
         WhenDone::ShutDown,
         false,
         {{L"INIT 7"}, {L"ENC_END"}},
         false,
         Act::CloseYes,
         true,
         false,
         {L"busy", L"ask", L"destroy"},
         {},
         L""},
        {"the window going",
         WhenDone::Sleep,
         true,
         {{L"INIT 7"}, {L"ENC_END"}},
         false,
         Act::WindowGoes,
         true,
         false,
         {L"busy"},
         {},
         L""},
        {"the session's end",
         WhenDone::ShutDown,
         false,
         {{L"INIT 7"}, {L"ENC_END"}},
         false,
         Act::SessionEnds,
         true,
         false,
         {L"busy", L"destroy", L"destroy"},
         {},
         L""},
        // Nothing can count down here: nothing acts, and the Done box says how it ended.
        {"no countdown, to sleep",
         WhenDone::Sleep,
         true,
         {{L"ENC_END"}},
         false,
         Act::Nothing,
         true,
         false,
         {L"busy", L"idle", L"info"},
         {},
         kDone,
         false},
        {"no countdown, to shut down",
         WhenDone::ShutDown,
         false,
         {{L"INIT 7"}, {L"ENC_END"}},
         false,
         Act::Nothing,
         true,
         false,
         {L"busy", L"idle", L"info"},
         {},
         kDone,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingWindow window;
        ScriptedPort port;
        RunLifecycle lifecycle;
        RecordingHolds holds;
        RecordingPower power;
        EncodeRun run{window, port, lifecycle, L".", holds, power};
        run.SetExePath(L"C:\\tool\\tolvane.exe");
        port.Polls = c.Polls;
        port.FailStart = c.FailStart;
        if (c.Refused) {
            power.SleepOutcome = power.ShutDownOutcome = {false, 1314, kPrivilege + L"\r\n"};
        }
        window.CanCountDown = c.CanCountDown;
        const auto choose = [&] {
            if (c.Choice != WhenDone::Nothing) {
                lifecycle.WhenDoneChosen(c.Choice);
            }
        };
        if (c.ChosenWhileIdle) {
            choose();
        }
        window.Countdown = [&](WhenDone action) {
            EXPECT_EQ(action, c.Choice);
            // The box may stay open all night, and its shutdown must not wait for the tool.
            EXPECT_FALSE(holds.HoldsAnything());
            EXPECT_EQ(lifecycle.WhenDoneChoice(), WhenDone::Nothing) << "still checked";
            EXPECT_FALSE(lifecycle.AcceptsDrop());
            EXPECT_TRUE(lifecycle.AllowsSessionEnd(false));
            return c.CountdownActs;
        };
        int waits = 0;
        window.OnWait = [&] {
            if (++waits > 1) {
                return true;
            }
            if (!c.ChosenWhileIdle) {
                choose();
            }
            return Perform(c.AtFirstWait, run, lifecycle);
        };
        lifecycle.Drop(1);
        run.Carry(lifecycle.StartTimerFired());

        std::vector<std::wstring> kinds;
        std::wstring lastBox;
        for (const auto& call : window.Calls) {
            if (call.What == L"info" || call.What == L"failure" || call.What == L"error") {
                lastBox = call.Text;
            }
            if (call.What != L"status" && call.What != L"progress" && call.What != L"wait" &&
                call.What != L"cancel") {
                kinds.push_back(call.What);
            }
        }
        EXPECT_EQ(kinds, c.Kinds);
        EXPECT_EQ(power.Calls, c.Power);
        if (c.LastBox.empty()) {
            EXPECT_EQ(lastBox, L"");
        } else {
            EXPECT_EQ(lastBox.rfind(c.LastBox, 0), 0u)
                << std::string(lastBox.begin(), lastBox.end());
        }
        EXPECT_EQ(lifecycle.WhenDoneChoice(), WhenDone::Nothing) << "not cleared";
        EXPECT_FALSE(holds.HoldsAnything());
        if (lifecycle.State() != RunState::Closed) {
            EXPECT_TRUE(lifecycle.AcceptsDrop()) << "a box is still counted as open";
        }
    }
}

// A choice made while idle is for the next run, and that run's end clears it:
// the run after it ends with the Done box again.
TEST(WhenDoneEnd, AChoiceMadeWhileIdleIsForTheNextRunOnly) {
    RecordingWindow window;
    ScriptedPort port;
    RunLifecycle lifecycle;
    RecordingPower power;
    EncodeRun run{window, port, lifecycle, L".", SystemHolds::None(), power};
    lifecycle.WhenDoneChosen(WhenDone::Sleep);
    for (int i = 0; i < 2; ++i) {
        port.Polls = {{L"ENC_END"}};
        lifecycle.Drop(1);
        run.Carry(lifecycle.StartTimerFired());
    }
    std::vector<std::wstring> boxes;
    for (const auto& call : window.Calls) {
        if (call.What == L"countdown" || call.What == L"info") {
            boxes.push_back(call.What + L" " + call.Text);
        }
    }
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"countdown sleep",
                                                L"info Done: Encode completed successfully!",
                                                L"info Done: Encode completed successfully!"}));
    EXPECT_EQ(power.Calls, (std::vector<std::wstring>{L"sleep"}));
}

// While the countdown runs: a close of the tool cancels it and the tool
// closes; the session's end by other means is allowed, as when idle. Neither
// touches the computer, even if the count ran out at that moment.
TEST(WhenDoneEnd, TheToolsCloseOrTheSessionsEndUnderTheCountdownLeaveTheComputerAlone) {
    for (const bool sessionEnds : {false, true}) {
        SCOPED_TRACE(sessionEnds ? "the session's end" : "a close of the tool");
        RecordingWindow window;
        ScriptedPort port;
        RunLifecycle lifecycle;
        RecordingPower power;
        EncodeRun run{window, port, lifecycle, L".", SystemHolds::None(), power};
        window.Countdown = [&](WhenDone) {
            if (sessionEnds) {
                EXPECT_TRUE(lifecycle.AllowsSessionEnd(false));
                run.Carry(lifecycle.SessionEnding());
            } else {
                run.Carry(lifecycle.CloseRequested());
            }
            return true;
        };
        lifecycle.WhenDoneChosen(WhenDone::ShutDown);
        port.Polls = {{L"ENC_END"}};
        lifecycle.Drop(1);
        run.Carry(lifecycle.StartTimerFired());
        std::vector<std::wstring> kinds;
        for (const auto& call : window.Calls) {
            if (call.What != L"status" && call.What != L"wait" && call.What != L"cancel") {
                kinds.push_back(call.What);
            }
        }
        EXPECT_EQ(kinds, sessionEnds ? (std::vector<std::wstring>{L"busy", L"idle", L"countdown",
                                                                  L"destroy"})
                                     : (std::vector<std::wstring>{L"busy", L"idle", L"countdown",
                                                                  L"end countdown", L"destroy"}));
        EXPECT_TRUE(power.Calls.empty());
        EXPECT_EQ(lifecycle.State(), RunState::Closed);
    }
}

// Running out of memory anywhere in a run, in the run's own work or in what
// the window does for it, ends the run through its error path; nothing leaves
// RunEncode.
TEST(RunningOutOfMemory, AnywhereInARunEndsItThroughTheErrorPath) {
    const std::vector<std::wstring> success{L"VERSION 1 0 :1",    L"ENC_START 1 10", L"PASS_START",
                                            L"PROGRESS 10 1 1 0", L"PASS_END",       L"ENC_END"};
    const std::vector<std::wstring> malformed{L"INIT x"};
    const struct {
        const wchar_t* Throws; // the first call of this kind runs out of memory
        const std::vector<std::wstring>& Lines;
        std::vector<std::wstring> Kinds; // what the window shows, in order
        WhenDone Choice = WhenDone::Nothing;
    } cases[] = {
        {L"busy", success, {L"failure", L"idle"}}, // before the encoder starts
        {L"status", success, {L"busy", L"failure", L"idle"}},
        {L"progress", success, {L"busy", L"failure", L"idle"}},
        {L"wait", success, {L"busy", L"failure", L"idle"}},
        {L"idle", success, {L"busy", L"wait", L"failure", L"idle"}},
        {L"info", success, {L"busy", L"wait", L"idle", L"failure", L"idle"}},
        // The countdown: nothing acts, and the box is not counted as open.
        {L"countdown",
         success,
         {L"busy", L"wait", L"idle", L"failure", L"idle"},
         WhenDone::ShutDown},
        // The error path's own box: the run still ends idle, with the encoder let go.
        {L"failure", malformed, {L"busy", L"idle"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Throws);
        RecordingWindow window;
        ScriptedPort port;
        RunLifecycle lifecycle;
        RecordingPower power;
        EncodeRun run{window, port, lifecycle, L".", SystemHolds::None(), power};
        if (c.Choice != WhenDone::Nothing) {
            lifecycle.WhenDoneChosen(c.Choice);
            lifecycle.Drop(1);
            lifecycle.StartTimerFired();
        }
        port.Polls = {c.Lines};
        bool thrown = false;
        window.OnCall = [&](const std::wstring& what) {
            if (what == c.Throws && !thrown) {
                thrown = true;
                throw std::bad_alloc();
            }
        };
        run.RunEncode();
        EXPECT_TRUE(thrown);
        std::vector<std::wstring> kinds;
        for (const auto& call : window.Calls) {
            if (call.What != L"status" && call.What != L"progress") {
                kinds.push_back(call.What);
            }
        }
        EXPECT_EQ(kinds, c.Kinds);
        for (const auto& failure : window.Only(L"failure")) {
            EXPECT_EQ(failure.Text, L"Not enough memory for the encoder's output.");
        }
        // The busy layout comes before the encoder's start: nothing to close then.
        EXPECT_EQ(port.Closes, c.Kinds.front() == L"busy" ? 1 : 0);
        EXPECT_EQ(port.Started.empty(), port.Closes == 0);
        EXPECT_TRUE(power.Calls.empty());
        EXPECT_TRUE(lifecycle.AcceptsDrop()) << "a box is still counted as open";
    }
}

} // namespace
