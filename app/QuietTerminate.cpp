// std::terminate ends the program with abort(), as it always did. The
// library's default handler would first write the exception's demangled type
// to standard error, which a program without a console does not have, and
// for that it links the whole demangler into the executable.

#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx
