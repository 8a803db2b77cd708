#pragma once
// The program from the window's start to its end: what wWinMain does, in a
// function that the tests call too, so that they meet the program's own order.

#include "drop_window/TaskbarButton.h"
#include "encoder_link/core/EncoderPort.h"

#include <windows.h>

// The tool's place in the order in which Windows asks processes whether the
// session may end: from the highest level down, every process starting at
// 0x280, applications choosing within 0x100-0x3FF. The tool goes first, so
// that it resumes a paused encoder before the encoder's own window is asked,
// and so that a refusal during a run comes before any other program has been
// asked to close.
constexpr DWORD kToolShutdownLevel = 0x3FF;

// Gives this process kToolShutdownLevel, without SHUTDOWN_NORETRY (a tool
// slow to answer is offered to the user, not ended); false where refused.
bool TakeToolShutdownLevel() noexcept;

// Takes the tool's shutdown level, shows the window, starts OLE, runs the
// message loop until it ends and returns the program's exit code. Every COM
// object of the window (the taskbar list that `taskbarList` makes, the drop
// target's registration) is let go before OLE ends, whichever way the loop
// ends.
int RunTolvaneDrop(HINSTANCE instance, int showCommand, EncoderPort& encoder,
                   TaskbarListSource taskbarList = CreateTaskbarList);
