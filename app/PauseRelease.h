#pragma once
// The encoder's pause is let go of at every end of the program, also an
// exception that nothing handles.

// Installs the process's top-level exception filter: it lets go of every
// pause (ReleaseEveryPause), then hands the exception on to the filter that
// was there before, or to the system's handling. Installs ReleasePausesAndAbort
// as the std::terminate handler too, in every build: without it, MSVC's
// terminate aborts at once, past every handler.
void ReleasePausesOnUnhandledException();

// The last handler of the program: lets go of every pause, then abort().
[[noreturn]] void ReleasePausesAndAbort() noexcept;
