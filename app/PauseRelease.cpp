#include "app/PauseRelease.h"

#include "encoder_link/ProcessControl.h"

#include <windows.h>

#include <cstdlib>
#include <exception>

namespace {

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

LONG WINAPI ReleasePausesFilter(EXCEPTION_POINTERS* exception) {
    // Suspended threads would stay suspended after the program's end, and a
    // frozen debuggee stays frozen while the system's own handling of the
    // crash keeps the program alive.
    modTolvaneDrop::ReleaseEveryPause();
    return previousFilter != nullptr ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void ReleasePausesOnUnhandledException() {
    previousFilter = ::SetUnhandledExceptionFilter(ReleasePausesFilter);
    std::set_terminate(ReleasePausesAndAbort);
}

void ReleasePausesAndAbort() noexcept {
    // abort() skips every destructor, and suspended threads would stay
    // suspended after the program's end.
    modTolvaneDrop::ReleaseEveryPause();
    std::abort();
}
