// std::terminate ends the program with abort(), as it always did, after
// letting go of the encoder's pause: abort() skips every destructor, and
// suspended threads would stay suspended after the program's end. The
// library's default handler would first write the exception's demangled type
// to standard error, which a program without a console does not have, and
// for that it links the whole demangler into the executable.

#include "encoder_link/ProcessControl.h"

#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    ReleaseEveryPause();
    std::abort();
}
} // namespace __gnu_cxx
