#pragma once
// The computer's sleep and shutdown for real, after a successful run that the
// user chose one for: the shutdown privilege enabled in the tool's token
// (both need it), then a planned shutdown by ExitWindowsEx, or SetSuspendState.
// advapi32.dll and powrprof.dll come from System32 when they are needed, so
// that the program imports nothing more.

#include "drop_window/core/PowerActions.h"

class Win32PowerActions final : public PowerActions {
  public:
    // A normal shutdown: programs that ask their user to save are asked, and
    // only hung ones are ended; it works while the workstation is locked.
    PowerOutcome ShutDown() override;
    // Sleep, not hibernation, with wake events allowed.
    PowerOutcome Sleep() override;
};
