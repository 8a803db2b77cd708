// The GNU library's own std::terminate handler, the one in place before
// ReleasePausesOnUnhandledException sets the program's: the same handler.
// The library's default would first write the exception's demangled type to
// standard error, which a program without a console does not have, and for
// that it links the whole demangler into the executable.

#include "app/PauseRelease.h"

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    ReleasePausesAndAbort();
}
} // namespace __gnu_cxx
