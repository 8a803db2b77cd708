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
//         └─ the wait (PumpUntil, about 120 ms): every message is handled at once
//            └─ a handler: Stop, a close request, a key, a repaint
//               └─ a modal box (the close question, ERROR, the hidden word):
//                  the box's own loop dispatches the window's messages, so the
//                  run stands still until the box is answered
//
// The run's own boxes (ERROR while it reads, Done and Error at its end) open
// from the run's loop in the same way. Nothing below a box may start a second
// run or end the first one: the window asks the run's lifecycle, which knows
// how many boxes are open, what every event may do.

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

// Handles every message as it comes, without busy waiting, until `seconds`
// have passed since the call or `stop()` holds after a message. False when
// WM_QUIT came; it is posted again so that the main loop ends too.
bool PumpUntil(MessageFilter& filter, double seconds, const std::function<bool()>& stop);
