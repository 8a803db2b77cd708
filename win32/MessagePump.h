#pragma once
// The program's one message pump. The main loop and the encode run's waits
// both go through it, so key preview, dialog navigation and drops behave the
// same whether or not an encode is running.
//
// The loops nest, all on the one thread:
//
//   main loop (RunMessageLoop)
//   └─ the start timer's WM_TIMER: the window starts the encode run
//      └─ the run's loop: read the pipe, handle each line, then wait
//         └─ the wait (PumpUntil, until the next poll): every message is handled at once,
//            │  and the encoder's output as it arrives, a slice at a time
//            └─ a handler: Stop, a close request, a key, a repaint
//               └─ a modal box (the close question, ERROR, the hidden word):
//                  the box's own loop dispatches the window's messages, so the
//                  run stands still until the box is answered
//
// The run's own boxes (ERROR while it reads; Done and Error at its end, or
// the countdown to the sleep or shutdown chosen for it) open from the run's
// loop in the same way. Nothing below a box may start a second run, and only
// the session's end ends the first one there (the window goes, and the run
// lets go of the encoder at once): the window asks the run's lifecycle, which
// knows how many boxes are open, what every event may do.

#include <windows.h>

#include <functional>

class MessageFilter {
  public:
    virtual ~MessageFilter() = default;
    // Sees every message before it is dispatched; true when it was handled.
    virtual bool PreTranslate(MSG& message) = 0;
};

// Translates and dispatches one message, after the filter had its look.
void DispatchOne(MessageFilter& filter, MSG& message);

// The main loop: runs until WM_QUIT and returns its exit code.
int RunMessageLoop(MessageFilter& filter);

// Seconds on the performance counter, for the deadlines of PumpUntil.
double PumpClock();

enum class PumpEnd {
    DeadlinePassed,
    Stopped,   // `stop()` held after a message
    Signalled, // `event` is set; every message that came before it was handled
    Quit,      // WM_QUIT came; it is posted again so that the main loop ends too
};

// Handles every message as it comes, without busy waiting, until the
// PumpClock() time `deadline`, until `stop()` holds after a message, or until
// `event` (if not null) is set.
PumpEnd PumpUntil(MessageFilter& filter, double deadline, const std::function<bool()>& stop,
                  HANDLE event = nullptr);

// The waits between the polls of an encode run: the first Wait after a poll
// sets the deadline `interval` seconds on, and a wait that the event cut short
// goes on with the same deadline at the next call.
class PollTimer {
  public:
    explicit PollTimer(double interval) : interval_(interval) {}
    PumpEnd Wait(MessageFilter& filter, const std::function<bool()>& stop, HANDLE event);
    // The next Wait starts a new poll's wait.
    void Restart() { waiting_ = false; }

  private:
    double interval_;
    bool waiting_ = false; // a wait for the next poll has begun
    double deadline_ = 0;  // when it is due, on the PumpClock
};
