// The GNU library's helpers that throw its standard exceptions, in the
// program's own form. The library's would link in the copy-on-write string
// that its std::logic_error and std::runtime_error carry, and with it the
// whole of that string's explicit instantiation: every function of an
// object file stays in the executable once one does, because the linker keeps
// every unwind table (DWARF's in x86, .pdata in x64) and each table names its
// functions. About 55 KB of the x86 executable and 35 KB of the x64 one, for
// texts that nothing reads:
// the program catches these only with `catch (...)` and shows its own text.
// std::bad_alloc and the other exceptions without a text stay what they are.

#include <bits/functexcept.h>

#include <exception>
#include <new>
#include <typeinfo>

namespace {

// The library's description, a literal, kept for a debugger.
class LibraryError : public std::exception {
  public:
    explicit LibraryError(const char* description) noexcept : description_(description) {}
    const char* what() const noexcept override { return description_; }

  private:
    const char* description_;
};

} // namespace

// Every helper of the library's functexcept.o, so that none of it is linked.
namespace std {
void __throw_bad_exception() {
    throw bad_exception();
}
void __throw_bad_alloc() {
    throw bad_alloc();
}
void __throw_bad_array_new_length() {
    throw bad_array_new_length();
}
void __throw_bad_cast() {
    throw bad_cast();
}
void __throw_bad_typeid() {
    throw bad_typeid();
}
void __throw_logic_error(const char* description) {
    throw LibraryError(description);
}
void __throw_domain_error(const char* description) {
    throw LibraryError(description);
}
void __throw_invalid_argument(const char* description) {
    throw LibraryError(description);
}
void __throw_length_error(const char* description) {
    throw LibraryError(description);
}
void __throw_out_of_range(const char* description) {
    throw LibraryError(description);
}
void __throw_out_of_range_fmt(const char* format, ...) {
    throw LibraryError(format);
}
void __throw_runtime_error(const char* description) {
    throw LibraryError(description);
}
void __throw_range_error(const char* description) {
    throw LibraryError(description);
}
void __throw_overflow_error(const char* description) {
    throw LibraryError(description);
}
void __throw_underflow_error(const char* description) {
    throw LibraryError(description);
}
} // namespace std
