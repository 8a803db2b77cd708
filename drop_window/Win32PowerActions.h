#pragma once
// The computer's sleep and shutdown for real, after a successful run that the
// user chose one for: the shutdown privilege enabled in the tool's token
// (both need it), then a planned shutdown by InitiateShutdownW (ExitWindowsEx
// where that is missing or not implemented), or SetSuspendState; and whether
// the computer has a sleep state at all (GetPwrCapabilities). The DLLs are
// loaded from System32 when an action is carried out: powrprof.dll is so kept
// out of the program's imports and loaded only when needed; advapi32.dll is
// imported anyway (for the pipe's descriptor), but InitiateShutdownW is looked
// up, since not every system that the tool runs on has it.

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
