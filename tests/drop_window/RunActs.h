#pragma once
// The events of the window during a run, for the tests of the run.

#include "drop_window/core/EncodeRun.h"
#include "drop_window/core/RunLifecycle.h"

// What the user, or Windows, does during a run, as the window hands it to the run.
enum class Act { Nothing, Stop, CloseYes, WindowGoes, SessionEnds, Pause, PauseThenSessionEnds };

// Carries out `act` through the run's Carry, as the window does (the close
// question is answered Yes); false when the window goes.
inline bool Perform(Act act, EncodeRun& run, RunLifecycle& lifecycle) {
    switch (act) {
    case Act::Nothing:
        return true;
    case Act::Stop:
        run.Carry(lifecycle.Stop());
        return true;
    case Act::CloseYes:
        run.Carry(lifecycle.CloseRequested());
        return true;
    case Act::WindowGoes:
        return false;
    case Act::Pause:
        run.Carry(lifecycle.PauseToggled());
        return true;
    case Act::PauseThenSessionEnds:
        run.Carry(lifecycle.PauseToggled());
        [[fallthrough]];
    case Act::SessionEnds:
        // WM_ENDSESSION, then the window's WM_DESTROY: all is let go before
        // the window answers, after which Windows may end the process.
        run.Carry(lifecycle.SessionEnding());
        run.EndRun();
        return lifecycle.KeepsPolling();
    }
    return true;
}
