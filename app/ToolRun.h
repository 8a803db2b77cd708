#pragma once
// The program from the window's start to its end: what wWinMain does, in a
// function that the tests call too, so that they meet the program's own order.

#include "drop_window/TaskbarButton.h"
#include "encoder_link/core/EncoderPort.h"

#include <windows.h>

// Shows the window, starts OLE, runs the message loop until it ends and
// returns the program's exit code. Every COM object of the window (the
// taskbar list that `taskbarList` makes, the drop target's registration) is
// let go before OLE ends, whichever way the loop ends.
int RunTolvaneDrop(HINSTANCE instance, int showCommand, EncoderPort& encoder,
                   TaskbarListSource taskbarList = CreateTaskbarList);
