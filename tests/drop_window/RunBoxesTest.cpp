// The boxes of a run and of the window: what a close or the session's end
// under each does once it has returned.

#include "drop_window/core/EncodeRun.h"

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

// Every box is modal: while it is open, its own message loop dispatches the
// window's close request or the session's end. The run counts each box as
// open while the window's call lasts, and carries out what a close under it
// asked only once the call has returned; the session's end goes at once.
TEST(Boxes, ACloseOrTheSessionsEndUnderEachBoxIsCarriedOutOnceItHasReturned) {
    // Names what opens the box for a row. The first switch below scripts the encoder, the choice
    // or the power outcome to match; CloseQuestion also needs a close request at the first wait,
    // and HiddenNotice needs no run at all.
    enum class Source {
        EncoderError,
        Unfinished,
        ErrorPath,
        Done,
        Countdown,
        AwakeAgain,
        PowerFailure,
        CloseQuestion,
        HiddenNotice
    };
    // Each source comes twice, once with a close and once with the session's end, so the two
    // traces can be read against each other.
    const struct {
        const char* Name;
        Source From;
        const wchar_t* Box; // the kind of box the event comes under
        bool SessionEnds;   // else a close request
        // What the window was told, in order, without the calls filtered out below. "answered" is
        // the test's own mark for the end of the event, so its place against "destroy" is the
        // point of the row: "failure, answered, destroy" puts a close off until the box is done,
        // while "failure, destroy, answered" lets the window go under it. After an ERROR, where
        // the encode still runs, even the question waits: "error, answered, ask, destroy".
        std::vector<std::wstring> Trace;
    } cases[] = {
        {"ERROR, close",
         Source::EncoderError,
         L"error",
         false,
         {L"error", L"answered", L"ask", L"destroy"}},
        {"ERROR, session",
         Source::EncoderError,
         L"error",
         true,
         {L"error", L"destroy", L"answered", L"destroy"}},
        {"unfinished, close",
         Source::Unfinished,
         L"failure",
         false,
         {L"failure", L"answered", L"destroy"}},
        {"unfinished, session",
         Source::Unfinished,
         L"failure",
         true,
         {L"failure", L"destroy", L"answered"}},
        {"error path, close",
         Source::ErrorPath,
         L"failure",
         false,
         {L"failure", L"answered", L"destroy"}},
        {"error path, session",
         Source::ErrorPath,
         L"failure",
         true,
         {L"failure", L"destroy", L"answered"}},
        {"Done, close", Source::Done, L"info", false, {L"idle", L"info", L"answered", L"destroy"}},
        {"Done, session", Source::Done, L"info", true, {L"idle", L"info", L"destroy", L"answered"}},
        {"countdown, close",
         Source::Countdown,
         L"countdown",
         false,
         {L"idle", L"countdown", L"end countdown", L"answered", L"destroy"}},
        {"countdown, session",
         Source::Countdown,
         L"countdown",
         true,
         {L"idle", L"countdown", L"destroy", L"answered"}},
        {"awake again, close",
         Source::AwakeAgain,
         L"info",
         false,
         {L"idle", L"countdown", L"info", L"answered", L"destroy"}},
        {"awake again, session",
         Source::AwakeAgain,
         L"info",
         true,
         {L"idle", L"countdown", L"info", L"destroy", L"answered"}},
        {"refused shutdown, close",
         Source::PowerFailure,
         L"failure",
         false,
         {L"idle", L"countdown", L"failure", L"answered", L"destroy"}},
        {"refused shutdown, session",
         Source::PowerFailure,
         L"failure",
         true,
         {L"idle", L"countdown", L"failure", L"destroy", L"answered"}},
        // A close under the close question asks the same: the answer decides.
        {"close question, close",
         Source::CloseQuestion,
         L"ask",
         false,
         {L"ask", L"answered", L"destroy"}},
        {"close question, session",
         Source::CloseQuestion,
         L"ask",
         true,
         {L"ask", L"destroy", L"answered", L"destroy"}},
        {"hidden message, close",
         Source::HiddenNotice,
         L"info",
         false,
         {L"info", L"answered", L"destroy"}},
        {"hidden message, session",
         Source::HiddenNotice,
         L"info",
         true,
         {L"info", L"destroy", L"answered"}},
    };
    // Each row ends with its lifecycle Closed, so the next needs fresh objects, with an empty
    // record of calls.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingWindow window;
        ScriptedPort port;
        RunLifecycle lifecycle;
        RecordingPower power;
        EncodeRun run{window, port, lifecycle, L".", SystemHolds::None(), power};
        run.SetExePath(L"C:\\tool\\tolvane.exe");
        bool fired = false;
        window.UnderBox = [&](const std::wstring& box) {
            // One event a row, under the first box of the right kind. "info" is also the kind of a
            // plain Done box, so the awake-again rows wait until a power call is on record, which
            // shows that the box follows the sleep.
            if (fired || box != c.Box || (c.From == Source::AwakeAgain && power.Calls.empty())) {
                return;
            }
            // Set before the event is carried out: a box opened by the event itself would come
            // back here and must not fire it again.
            fired = true;
            if (c.SessionEnds) {
                // The same pair as Act::SessionEnds in Perform, here with a box still open.
                run.Carry(lifecycle.SessionEnding());
                run.EndRun(); // the window's WM_DESTROY
            } else {
                // Under the countdown this shows at once, as "end countdown" ahead of "answered";
                // the "destroy" still comes after.
                run.Carry(lifecycle.CloseRequested());
            }
            window.Calls.push_back({L"answered", L"", 0});
        };
        int waits = 0;
        window.OnWait = [&] {
            // The close question opens only when asked for, so the first wait makes the request
            // and the row's event then comes under the "ask" box.
            if (++waits == 1 && c.From == Source::CloseQuestion) {
                run.Carry(lifecycle.CloseRequested());
            }
            // False once the lifecycle has closed, which tells the run to stop polling.
            return lifecycle.KeepsPolling();
        };
        switch (c.From) {
        case Source::EncoderError:
            // The empty poll after the ERROR keeps the encode going past its box, so a close made
            // there still has to ask.
            port.Polls = {{L"INIT 7", L"ERROR :Disk nearly full"}, {}};
            break;
        case Source::Unfinished:
            // ENC_START with no ENC_END before the exit makes the run unfinished.
            port.Polls = {{L"ENC_START 1 10"}};
            port.ExitCodeValue = 1;
            break;
        case Source::ErrorPath:
            // The argument of INIT is not a number, which sends the run down its error path.
            port.Polls = {{L"INIT x"}};
            break;
        case Source::Done:
            port.Polls = {{L"ENC_END"}};
            break;
        case Source::Countdown:
        case Source::AwakeAgain:
            // Both sources share this script: one takes the event under the countdown itself, the
            // other lets it run out and waits for the box after the sleep.
            lifecycle.WhenDoneChosen(WhenDone::Sleep);
            port.Polls = {{L"ENC_END"}};
            break;
        case Source::PowerFailure:
            lifecycle.WhenDoneChosen(WhenDone::ShutDown);
            // The refusal puts a failure box where the Done box would be.
            power.ShutDownOutcome = {false, 5, L"Access is denied."};
            port.Polls = {{L"ENC_END"}};
            break;
        case Source::CloseQuestion:
            // The empty polls keep the encoder running while the question is open.
            port.Polls = {{L"INIT 7"}, {}, {}};
            break;
        case Source::HiddenNotice:
            break;
        }
        if (c.From == Source::HiddenNotice) {
            // Shown while idle, with no drop and no encoder, so the box alone decides when the
            // close is carried out.
            run.ShowNotice(L"Dedicated", L"Hidden");
        } else {
            run.Drop({L"C:\\clips\\a.avs"}, false, false);
            // Stands in for the timer the drop arms. The whole run, boxes included, happens inside
            // this call, so the record is complete when it returns.
            run.Carry(lifecycle.StartTimerFired());
        }
        std::vector<std::wstring> trace;
        for (const auto& call : window.Calls) {
            // Layout, progress and timer calls vary with the script and say nothing about the
            // boxes. "idle" stays, as it shows that the run had ended before a Done box or a
            // countdown opened.
            if (call.What != L"status" && call.What != L"progress" && call.What != L"wait" &&
                call.What != L"busy" && call.What != L"arm" && call.What != L"cancel") {
                trace.push_back(call.What);
            }
        }
        EXPECT_TRUE(fired);
        EXPECT_EQ(trace, c.Trace);
        EXPECT_EQ(lifecycle.State(), RunState::Closed);
        // Nothing acts on a computer whose user is closing the tool or leaving.
        EXPECT_EQ(power.Calls.size(),
                  c.From == Source::AwakeAgain || c.From == Source::PowerFailure ? 1u : 0u);
        // A closed tool must not take files for another run, even though the box has been
        // answered.
        EXPECT_FALSE(lifecycle.AcceptsDrop());
    }
}

} // namespace
