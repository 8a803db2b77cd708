#pragma once
// The life of the window around its encode runs, decided in one place: when a
// drop may start a run, what Stop and closing the window do during a run, how
// open message boxes hold everything up, and when the window goes away. Every
// event returns what is to be done, which the run carries out (EncodeRun::Carry).
//
//   Idle ──drop──▶ StartPending ──timer──▶ Running ──Stop taken──▶ Stopping
//    ▲                                      │  │                     │
//    └──────────── the run ends ────────────┘  └──close, Yes──▶ Closing ──run ends──▶ Closed
//                                                                (waits for the encoder)
//
// A close request while one of the tool's boxes is open is remembered and
// carried out once the last box is answered. While the tool is closing, the
// close request is sent again at every poll until the encoder's window takes
// it; the tool never ends the encoder itself.
//
// While an encode runs (and only then) a shutdown or log-off is refused, but
// for a critical one. The encoder can be paused during a run; any close request
// to it (Stop, Yes to the close question, the session's end) resumes it first,
// since a suspended window cannot answer. So is a paused encoder while Windows
// asks whether the session may end, since Windows asks the encoder's window
// too and ends a program that does not answer; if the session goes on, it is
// paused again, and Pause stays checked throughout. The encoder's priority is the user's
// choice for the tool's lifetime, applied to the running encoder at once.
//
// Windows does not promise WM_ENDSESSION to a window that refused the end:
// an encoder resumed for the query is paused again when the session has not
// ended a few seconds later (the window's query timer), or at once when
// Windows says that it goes on.
//
// What the computer does after a successful run (sleep, shut down) is chosen
// for one run only: the run in progress, or while idle the next one. Every end
// of that run clears the choice; only a run that ends in success, without a
// Stop that reached the encoder, has a countdown and then the action follow
// it. Nothing is kept for a later day: a shutdown left chosen would surprise
// whoever forgot it. Once a Stop has reached the encoder, the run cannot
// succeed, and neither item can be chosen until it has ended; nor can Sleep
// on a computer without a sleep state that the tool can enter.

#include "drop_window/core/PowerActions.h"

#include <cstddef>
#include <cstdint>

enum class RunState {
    Idle,         // waiting for a drop
    StartPending, // a file was dropped; the start timer runs
    Running,      // an encode runs
    Stopping,     // the encoder's window has taken a close request (Stop)
    Closing,      // the user closes the tool, which waits for the encoder to exit
    Closed,       // the window goes away
};

// What is to be done after an event: to the window's start timer, to the
// encoder, a question to the user, the window's end. EncodeRun::Carry does it.
enum class RunAction {
    None,
    ArmStartTimer,                // (re)start the one-shot start timer
    CancelStartTimer,             // stop the start timer; nothing starts
    StartRun,                     // stop the start timer and run the encode
    RequestEncoderClose,          // send the close request, then report CloseRequestSent
    ResumeAndRequestEncoderClose, // resume the paused encoder, then as RequestEncoderClose
    PauseEncoder,                 // suspend the encoder
    ResumeEncoder,                // let the suspended encoder go on
    ResumeForSessionQuery,        // let the paused encoder run to answer Windows, and arm the
                                  // query timer; still paused
    ApplyPriority,                // give the running encoder the priority LowPriority() says
    AskCloseQuestion,             // ask kCloseQuestion, then report QuestionAnswered
    AskLeaveRunning,              // ask kLeaveRunningQuestion, then report QuestionAnswered
    DestroyWindow,                // close the window (nothing, if it is gone already)
    CancelCountdown,              // end the open countdown box as its Cancel does
    SleepComputer,                // put the computer to sleep, then show the Done box
    ShutDownComputer,             // start the computer's shutdown
};

class RunLifecycle {
  public:
    RunState State() const { return state_; }

    // Whether a drop would be taken now (the frame's place is the window's matter).
    bool AcceptsDrop() const;
    // The run polls and waits while this holds; once the window goes away the
    // run ends at its next wait.
    bool KeepsPolling() const { return state_ != RunState::Closed; }
    // While the tool waits for the encoder to stop, the status box says so and
    // the run's own texts are held back.
    bool HoldsRunStatus() const { return state_ == RunState::Closing; }
    // The answer to a query whether the Windows session may end: not while an
    // encode runs, unless the end is critical.
    bool AllowsSessionEnd(bool critical) const;
    // A Stop of the user reached the encoder's window (its close request was
    // taken) during the current (or last) run.
    bool Stopped() const { return stopped_; }
    // The system menu's items: Pause is offered while an encode runs until the
    // tool waits for it to stop; both are check items.
    bool CanPause() const;
    bool Paused() const { return paused_; }
    bool LowPriority() const { return lowPriority_; }
    // The system menu's choice of what follows a successful run; its items
    // can be chosen but while a Stop or the tool's close ends the run, and
    // Sleep only where the computer can sleep.
    WhenDone WhenDoneChoice() const { return whenDone_; }
    bool CanChooseWhenDone(WhenDone choice) const;
    // Whether the computer has a sleep state to enter, as the system said
    // when it was last asked (the window asks as the menu opens).
    void SetSleepAvailable(bool available) { sleepAvailable_ = available; }
    // What the run that ended last had chosen, unless it was stopped; the
    // menu shows the choice cleared from that end on.
    WhenDone FinishedRunChoice() const { return finishedWith_; }

    RunAction Drop(std::size_t fileCount);
    RunAction StartTimerFired();
    RunAction Stop();
    // A close request of the window (its close button, Alt+F4, WM_CLOSE).
    RunAction CloseRequested();
    // The Windows session ends: the encoder is asked to close and the window goes.
    RunAction SessionEnding();
    // Windows asks whether the session may end (the answer is AllowsSessionEnd's),
    // and then, if it does not end after all, says that it goes on.
    RunAction SessionQueried();
    RunAction SessionEndCancelled();
    // The query timer has run out, and the session has not ended.
    RunAction SessionQueryTimedOut();
    // The system menu's items were chosen.
    RunAction PauseToggled();
    // The encoder could not be paused: it runs on, and Pause is unchecked.
    void PauseFailed() { paused_ = resumedForQuery_ = false; }
    RunAction LowPriorityToggled();
    // One of the two items "Sleep when done" and "Shut down when done": it
    // becomes the choice, in place of the other; chosen again, it is cleared.
    RunAction WhenDoneChosen(WhenDone choice);

    // A box of the tool opens or closes (the questions report with QuestionAnswered).
    void BoxOpened();
    // The boxes open now, the countdown and the questions included.
    int OpenBoxes() const { return openBoxes_; }
    RunAction BoxClosed();
    RunAction QuestionAnswered(bool yes);
    // The countdown after a successful run with a choice: one of the tool's
    // boxes, which a close request of the tool cancels (and then closes the
    // tool). `act` is true for its first button or the end of the count.
    void CountdownOpened();
    RunAction CountdownAnswered(bool act);

    // After a RequestEncoderClose: whether the encoder's window took it.
    RunAction CloseRequestSent(bool delivered);
    // Before each wait of the run.
    RunAction Poll();
    // The encoder's process has ended while the run still has its output to
    // read (a box is open): nothing is left to pause or to hold the session
    // for, though the run goes on until it has read the rest.
    void EncoderExited();
    bool EncoderGone() const { return encoderGone_; }
    // Whether the end of a run that did not succeed is said in an Error box:
    // an encoder that died (`exitCode` not 0), or quit after the encode began
    // without saying why, unless the user's Stop ended it or its own ERROR
    // was shown. After hours away, the user must not take that for a Stop; an
    // encoder that ends before it began (its own question cancelled, say) has
    // nothing to report.
    bool ReportsUnfinished(uint32_t exitCode, bool errorReported, bool started) const {
        return !stopped_ && !errorReported && (exitCode != 0 || started);
    }
    // The run has let go of the encoder (it exited, or the run failed or was
    // cut short); comes before the run's final box. Repeating it is harmless.
    RunAction RunFinished();

  private:
    // A close request to the encoder, which a paused encoder must be resumed for.
    RunAction RequestClose();

    enum class Question { None, Close, LeaveRunning };

    RunState state_ = RunState::Idle;
    int openBoxes_ = 0;
    bool closeRemembered_ = false; // a close request came while a box was open
    bool closeDelivered_ = false;  // while closing: the encoder's window took the request
    Question question_ = Question::None;
    bool stopSent_ = false; // the close request under way is a Stop's
    bool stopped_ = false;
    bool paused_ = false;
    bool resumedForQuery_ = false; // paused, but running to answer Windows' query
    bool lowPriority_ = false;     // the tool's, not a run's: kept until the tool closes
    bool sleepAvailable_ = true;
    WhenDone whenDone_ = WhenDone::Nothing;     // for the run in progress, or the next
    WhenDone finishedWith_ = WhenDone::Nothing; // what the last run's end may act on
    bool countdownOpen_ = false;
    bool encoderGone_ = false; // of the current run
};
