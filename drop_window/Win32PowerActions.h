#pragma once
// The computer's sleep and shutdown for real, after a successful run that the
// user chose one for: the shutdown privilege enabled in the tool's token
// (both need it), then a planned shutdown by ExitWindowsEx, or SetSuspendState.
// Both DLLs are loaded from System32 when an action is carried out: powrprof.dll
// is so kept out of the program's imports and loaded only for a sleep;
// advapi32.dll is imported anyway (for the pipe's descriptor), so its
// functions could as well be imported.

#include "drop_window/core/PowerActions.h"

class Win32PowerActions final : public PowerActions {
  public:
    // A normal shutdown: programs that ask their user to save are asked, and
    // only hung ones are ended; it works while the workstation is locked.
    PowerOutcome ShutDown() override;
    // Sleep, not hibernation, with wake events allowed.
    PowerOutcome Sleep() override;
};
