#pragma once
// The encode run's wait for its next poll, on the program's one message
// pump: what the pump's end means to the run.

#include "drop_window/core/RunWindow.h"
#include "win32/MessagePump.h"

#include <windows.h>

#include <functional>

// Handles the window's messages until the next poll is due, the encoder's
// output arrives (`outputEvent` is set), or `windowGoes()` holds.
inline WaitOutcome PumpUntilPoll(PollTimer& timer, MessageFilter& filter,
                                 const std::function<bool()>& windowGoes, void* outputEvent) {
    switch (timer.Wait(filter, windowGoes, static_cast<HANDLE>(outputEvent))) {
    case PumpEnd::Signalled:
        return WaitOutcome::OutputArrived;
    case PumpEnd::DeadlinePassed:
        return WaitOutcome::PollDue;
    default: // Stopped, or WM_QUIT
        return WaitOutcome::WindowGoes;
    }
}
