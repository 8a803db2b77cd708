#pragma once
// The computer's sleep and shutdown for real, after a successful run that the
// user chose one for: the shutdown privilege enabled in the tool's token
// (both need it), then a planned shutdown by InitiateShutdownW (ExitWindowsEx
// where that is missing or not implemented), or SetSuspendState; and whether
// the computer has a sleep state at all (GetPwrCapabilities). advapi32.dll
// and powrprof.dll come from System32 when they are needed, so that the
// program imports nothing more.

#include "drop_window/core/PowerActions.h"

class Win32PowerActions final : public PowerActions {
  public:
    // A normal shutdown: every program is asked, none is ended, and other
    // people signed in are not logged off; it works while the workstation is
    // locked.
    PowerOutcome ShutDown() override;
    // Sleep, not hibernation, with wake events allowed.
    PowerOutcome Sleep() override;
    // Whether any of the sleep states S1-S3 exists.
    bool CanSleep() const override;
};
