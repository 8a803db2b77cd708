#pragma once
// The program's one message pump: the main loop and the encode run's waits
// both go through it, so key preview, dialog navigation and drops behave the
// same whether or not an encode is running.

#include <windows.h>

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

// Handles every message that is waiting, then returns. False when WM_QUIT
// came; it is posted again so that the main loop ends too.
bool PumpPendingMessages(MessageFilter& filter);
