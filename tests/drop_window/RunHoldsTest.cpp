// What a run holds of the system (awake, shutdown, pause, priority) and
// gives back at each of its ends.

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

// A run with what it holds of the system; the events of the window go
// through the run's Carry, as the window's do.
class Holding : public testing::Test {
  protected:
    RecordingWindow window;
    ScriptedPort port;
    RunLifecycle lifecycle;
    RecordingHolds holds;
    EncodeRun run{window, port, lifecycle, L".", holds};

    RunAction Run() {
        lifecycle.Drop(1);
        lifecycle.StartTimerFired();
        run.SetExePath(L"C:\\tool\\tolvane.exe");
        run.SetNextRun(L"C:\\clips\\clip one.avs", L"-x l");
        return run.RunEncode();
    }
};

// A peer once kept its power request after a batch, and the PC never slept
// again: every end of a run gives back what it holds, before any box that
// may stay open all night.
TEST_F(Holding, EveryEndLetsTheSystemSleepAndShutDownAgain) {
    const struct {
        const char* Name;
        std::deque<std::vector<std::wstring>> Polls;
        bool FailStart;
        bool FailRead;
        Act AtFirstWait;
    } cases[] = {
        {"the Done box", {{L"INIT 7", L"ENC_END"}}, false, false, Act::Nothing},
        {"an unfinished encode", {{L"ENC_START 1 10"}}, false, false, Act::Nothing},
        {"the error path", {{L"INIT x"}}, false, false, Act::Nothing},
        {"a pipe that fails", {{L"INIT 7"}}, false, true, Act::Nothing},
        {"the start failing", {}, true, false, Act::Nothing},
        {"Stop", {{L"INIT 7"}, {}}, false, false, Act::Stop},
        {"closing the tool", {{L"INIT 7"}, {}}, false, false, Act::CloseYes},
        {"the window going", {{L"INIT 7"}, {}}, false, false, Act::WindowGoes},
        {"the session's end", {{L"INIT 7"}, {}}, false, false, Act::SessionEnds},
        {"the session's end while paused",
         {{L"INIT 7"}, {}},
         false,
         false,
         Act::PauseThenSessionEnds},
        {"the encoder's exit while paused", {{L"INIT 7"}, {}}, false, false, Act::Pause},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        window.Calls.clear();
        holds = RecordingHolds{};
        port.Polls = c.Polls;
        port.FailStart = c.FailStart;
        port.FailRead = c.FailRead;
        port.Closes = 0;
        port.CloseCalls = 0;
        bool heldUnderABox = false;
        window.OnCall = [&](const std::wstring& what) {
            if (what == L"info" || what == L"failure") {
                heldUnderABox = heldUnderABox || holds.HoldsAnything() || port.Suspended;
            }
        };
        int waits = 0;
        window.OnWait = [&] {
            if (++waits > 1) {
                return true;
            }
            EXPECT_TRUE(holds.Awake);
            EXPECT_TRUE(holds.Blocking);
            EXPECT_EQ(holds.Reason, L"TolvaneDrop is encoding clip one.avs");
            EXPECT_EQ(port.CloseCalls, 0) << "let go before the end";
            const bool stays = Perform(c.AtFirstWait, run, lifecycle);
            if (c.AtFirstWait == Act::Pause) {
                EXPECT_FALSE(holds.Awake); // the system may sleep while the encoder does
                EXPECT_TRUE(holds.Blocking);
            }
            if (c.AtFirstWait == Act::SessionEnds || c.AtFirstWait == Act::PauseThenSessionEnds) {
                // Let go before the window's answer.
                EXPECT_FALSE(holds.HoldsAnything());
                EXPECT_FALSE(port.Suspended);
                EXPECT_EQ(port.Closes, 1);
            }
            return stays;
        };
        lifecycle = RunLifecycle{};
        Run();
        EXPECT_FALSE(heldUnderABox);
        EXPECT_FALSE(holds.HoldsAnything());
        EXPECT_FALSE(port.Suspended);
        EXPECT_EQ(port.Closes, 1);
        if (c.AtFirstWait != Act::SessionEnds && c.AtFirstWait != Act::PauseThenSessionEnds) {
            EXPECT_EQ(port.CloseCalls, 1);
        }
        if (c.FailStart) {
            EXPECT_EQ(std::count(holds.Calls.begin(), holds.Calls.end(),
                                 L"awake TolvaneDrop is encoding clip one.avs"),
                      0);
        }
    }
}

TEST_F(Holding, PauseLetsTheSystemSleepAndStopResumesTheEncoderBeforeItsCloseRequest) {
    port.Polls = {{L"INIT 7"}, {}, {}, {}};
    int waits = 0;
    window.OnWait = [&] {
        switch (++waits) {
        case 1:
            run.Carry(lifecycle.PauseToggled());
            EXPECT_TRUE(port.Suspended);
            EXPECT_FALSE(holds.Awake);
            EXPECT_TRUE(holds.Blocking);
            break;
        case 2:
            run.Carry(lifecycle.PauseToggled());
            EXPECT_FALSE(port.Suspended);
            EXPECT_TRUE(holds.Awake);
            EXPECT_EQ(holds.Reason, L"TolvaneDrop is encoding clip one.avs");
            break;
        case 3:
            run.Carry(lifecycle.PauseToggled());
            run.Carry(lifecycle.Stop()); // a suspended window could not take the request
            break;
        default:
            break;
        }
        return true;
    };
    Run();
    EXPECT_EQ(port.Controls, (std::vector<std::wstring>{L"suspend", L"resume", L"suspend",
                                                        L"resume", L"request 7", L"close"}));
    EXPECT_EQ(window.TextsOf(L"paused"), (std::vector<std::wstring>{L"yes", L"no", L"yes", L"no"}));
    // The status keeps the run's text while paused; a Stop is no failure.
    EXPECT_TRUE(window.Only(L"failure").empty());
    EXPECT_FALSE(holds.HoldsAnything());
}

// Windows asks the encoder's window too whether the session may end, and a
// suspended one cannot answer: a paused encoder runs (and keeps the system
// awake) while Windows asks, and is paused again if the session goes on;
// for the user it stays paused throughout, and Pause resumes it.
TEST_F(Holding, TheSessionsQueryLetsAPausedEncoderAnswerAndItStaysPaused) {
    port.Polls = {{L"INIT 7"}, {}, {}, {}, {}, {}};
    int waits = 0;
    window.OnWait = [&] {
        switch (++waits) {
        case 1:
            run.Carry(lifecycle.PauseToggled());
            break;
        case 2:
            run.Carry(lifecycle.SessionQueried());
            EXPECT_FALSE(port.Suspended) << "its window could not answer Windows";
            EXPECT_TRUE(holds.Awake);
            EXPECT_EQ(holds.Reason, L"TolvaneDrop is encoding clip one.avs");
            EXPECT_TRUE(holds.Blocking);
            EXPECT_TRUE(lifecycle.Paused());
            EXPECT_EQ(window.Only(L"query timer").size(), 1u);
            run.Carry(lifecycle.SessionQueried()); // Windows may ask again
            EXPECT_EQ(window.Only(L"query timer").size(), 2u) << "its timer starts anew";
            break;
        case 3:
            run.Carry(lifecycle.SessionEndCancelled());
            EXPECT_TRUE(port.Suspended);
            EXPECT_FALSE(holds.Awake);
            EXPECT_TRUE(holds.Blocking);
            EXPECT_TRUE(lifecycle.Paused());
            break;
        case 4:
            run.Carry(lifecycle.PauseToggled()); // the user's resume
            EXPECT_FALSE(port.Suspended);
            EXPECT_TRUE(holds.Awake);
            EXPECT_FALSE(lifecycle.Paused());
            run.Carry(lifecycle.SessionEndCancelled()); // a late one pauses nothing
            EXPECT_FALSE(port.Suspended);
            break;
        case 5:
            run.Carry(lifecycle.Stop());
            break;
        default:
            break;
        }
        return true;
    };
    Run();
    EXPECT_EQ(port.Controls, (std::vector<std::wstring>{L"suspend", L"resume", L"suspend",
                                                        L"resume", L"request 7", L"close"}));
    // The taskbar shows the user's pause, not the query's short resume.
    EXPECT_EQ(window.TextsOf(L"paused"), (std::vector<std::wstring>{L"yes", L"yes", L"no"}));
    EXPECT_FALSE(holds.HoldsAnything());
}

// Windows need not say that the session goes on to a window that refused its
// end: the query timer's end pauses the encoder again, as that word would.
TEST_F(Holding, TheQueryTimersEndPausesTheEncoderAgain) {
    port.Polls = {{L"INIT 7"}, {}, {}, {}};
    int waits = 0;
    window.OnWait = [&] {
        switch (++waits) {
        case 1:
            run.Carry(lifecycle.PauseToggled());
            run.Carry(lifecycle.SessionQueried());
            EXPECT_FALSE(port.Suspended);
            EXPECT_EQ(window.Only(L"query timer").size(), 1u);
            break;
        case 2:
            run.Carry(lifecycle.SessionQueryTimedOut()); // the window's timer
            EXPECT_TRUE(port.Suspended);
            EXPECT_FALSE(holds.Awake);
            EXPECT_TRUE(lifecycle.Paused());
            run.Carry(lifecycle.SessionQueryTimedOut()); // once is enough
            break;
        case 3:
            run.Carry(lifecycle.Stop());
            break;
        default:
            break;
        }
        return true;
    };
    Run();
    EXPECT_EQ(port.Controls, (std::vector<std::wstring>{L"suspend", L"resume", L"suspend",
                                                        L"resume", L"request 7", L"close"}));
}

// An encoder that writes ERROR and exits leaves its box open, maybe all
// night: as soon as the window's timer finds it gone, the system may sleep
// and shut down again, whatever box is open, and nothing takes them back
// while the run reads what is left. A paused one is paused no more.
TEST(ExitUnderABox, LetsTheSystemGoAtOnceWhateverBoxIsOpen) {
    const struct {
        const char* Name;
        const wchar_t* Box;
        bool PausedFirst;
    } cases[] = {
        {"the encoder's ERROR", L"error", false},
        {"the close question", L"ask", false},
        {"the hidden message", L"info", false},
        {"the encoder's ERROR while paused", L"error", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingWindow window;
        ScriptedPort port;
        RunLifecycle lifecycle;
        RecordingHolds holds;
        EncodeRun run{window, port, lifecycle, L".", holds};
        run.SetExePath(L"C:\\tool\\tolvane.exe");
        port.Polls = {{L"INIT 7", L"ENC_START 1 10", L"PASS_START"},
                      {std::wstring(c.Box) == L"error" ? L"ERROR :Disk full" : L"PROGRESS 1 1 1 1"},
                      {L"PROGRESS 10 1 1 1"},
                      {L"PASS_END", L"ENC_END"}};
        int waits = 0;
        window.OnWait = [&] {
            ++waits;
            if (waits == 1 && c.PausedFirst) {
                run.Carry(lifecycle.PauseToggled());
                EXPECT_FALSE(holds.Awake);
            }
            if (waits == 2 && std::wstring(c.Box) == L"ask") {
                run.Carry(lifecycle.CloseRequested()); // answered No
            }
            if (waits == 2 && std::wstring(c.Box) == L"info") {
                run.ShowNotice(L"Dedicated", L"Hidden");
            }
            return true;
        };
        window.Answer = [](const std::wstring&) { return false; };
        bool opened = false;
        window.UnderBox = [&](const std::wstring& box) {
            if (box != c.Box || opened) {
                return;
            }
            opened = true;
            run.DrainPipe(); // the window's timer, while the encoder runs
            EXPECT_TRUE(holds.Blocking);
            EXPECT_EQ(holds.Awake, !c.PausedFirst);
            EXPECT_FALSE(lifecycle.AllowsSessionEnd(false));
            port.Exited = true;
            run.DrainPipe();
            EXPECT_FALSE(holds.HoldsAnything());
            EXPECT_FALSE(port.Suspended);
            EXPECT_TRUE(lifecycle.AllowsSessionEnd(false));
            EXPECT_FALSE(lifecycle.CanPause());
            EXPECT_FALSE(lifecycle.Paused());
            run.Carry(lifecycle.PauseToggled()); // from outside: nothing to pause
            run.Carry(lifecycle.SessionQueried());
            run.DrainPipe();
            EXPECT_FALSE(holds.HoldsAnything());
        };
        lifecycle.Drop(1);
        run.Carry(lifecycle.StartTimerFired());
        EXPECT_TRUE(opened);
        // The run read the rest, and ended as it would have.
        EXPECT_EQ(window.Only(L"info").back().Text, L"Done: Encode completed successfully!");
        EXPECT_EQ(
            std::count_if(holds.Calls.begin(), holds.Calls.end(),
                          [](const std::wstring& call) { return call.rfind(L"awake", 0) == 0; }),
            1)
            << "taken back after the exit";
        EXPECT_FALSE(holds.HoldsAnything());
        const std::vector<std::wstring> paused{L"yes", L"no"};
        EXPECT_EQ(window.TextsOf(L"paused"), c.PausedFirst ? paused : std::vector<std::wstring>{});
    }
}

// A pause that fails (neither the debugger's hold nor the suspension of every
// thread took) leaves the run as it was: unchecked, the system kept awake,
// and the user told; a later pause may still succeed. So for the pause again
// after the session's query.
TEST_F(Holding, AFailedPauseLeavesTheRunAsItWasAndSaysSo) {
    port.Polls = {{L"INIT 7"}, {}, {}, {}, {}};
    int waits = 0;
    window.OnWait = [&] {
        switch (++waits) {
        case 1:
            port.FailSuspend = true;
            run.Carry(lifecycle.PauseToggled());
            EXPECT_FALSE(lifecycle.Paused());
            EXPECT_TRUE(holds.Awake);
            EXPECT_TRUE(lifecycle.CanPause());
            break;
        case 2:
            port.FailSuspend = false;
            run.Carry(lifecycle.PauseToggled());
            EXPECT_TRUE(port.Suspended);
            EXPECT_FALSE(holds.Awake);
            break;
        case 3:
            run.Carry(lifecycle.SessionQueried());
            port.FailSuspend = true;
            run.Carry(lifecycle.SessionQueryTimedOut());
            EXPECT_FALSE(port.Suspended);
            EXPECT_FALSE(lifecycle.Paused()) << "shown paused over a running encoder";
            EXPECT_TRUE(holds.Awake) << "the system may sleep under a running encoder";
            break;
        case 4:
            run.Carry(lifecycle.Stop());
            break;
        default:
            break;
        }
        return true;
    };
    Run();
    EXPECT_EQ(port.Controls,
              (std::vector<std::wstring>{L"suspend failed", L"suspend", L"resume",
                                         L"suspend failed", L"request 7", L"close"}));
    EXPECT_EQ(window.TextsOf(L"error"),
              (std::vector<std::wstring>{L"Tolvane could not be paused. The encode goes on.",
                                         L"Tolvane could not be paused. The encode goes on."}));
    EXPECT_EQ(window.TextsOf(L"paused"), (std::vector<std::wstring>{L"no", L"yes", L"no"}));
    EXPECT_TRUE(window.Only(L"failure").empty());
    EXPECT_FALSE(holds.HoldsAnything());
}

TEST_F(Holding, LowPriorityAppliesToTheRunningEncoderAndToLaterRuns) {
    EXPECT_EQ(lifecycle.LowPriorityToggled(), RunAction::None); // while idle
    port.Polls = {{L"INIT 7"}, {L"ENC_END"}};
    int waits = 0;
    window.OnWait = [&] {
        if (++waits == 1) {
            run.Carry(lifecycle.LowPriorityToggled());
        }
        return true;
    };
    Run();
    EXPECT_EQ(port.Controls,
              (std::vector<std::wstring>{L"priority low", L"priority normal", L"close"}));

    port.Controls.clear();
    port.Polls = {{L"ENC_END"}};
    Run(); // a normal priority is every encoder's own
    EXPECT_EQ(port.Controls, (std::vector<std::wstring>{L"close"}));

    lifecycle.LowPriorityToggled();
    port.Controls.clear();
    port.Polls = {{L"ENC_END"}};
    Run();
    EXPECT_EQ(port.Controls, (std::vector<std::wstring>{L"priority low", L"close"}));
}

} // namespace
