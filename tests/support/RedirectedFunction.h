#pragma once
// Every call of a function of a loaded system library, sent to a recorder of
// the same type while a RedirectedFunction is in scope: a jump written over
// the function's first five bytes, which go back as they were at its end. It
// catches the calls made through an import table as well as those through a
// pointer from GetProcAddress, taken before or after. For what Wine does not
// do (or refuses), so that a test can still see what the program asks of the
// system. 32-bit code only, where any address is a relative jump away; the
// process's other threads must not call the function meanwhile.

#include <windows.h>

#include <cstdint>
#include <cstring>

class RedirectedFunction {
  public:
    // `library` is loaded already; nothing is redirected when it lacks `name`.
    template <typename Function>
    RedirectedFunction(const wchar_t* library, const char* name, Function* recorder)
        : RedirectedFunction(
              reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(library), name)),
              reinterpret_cast<void*>(recorder)) {}

    RedirectedFunction(void* from, void* to) : from_(static_cast<unsigned char*>(from)) {
        static_assert(sizeof(void*) == 4, "the jump reaches every address only in 32-bit code");
        if (from_ == nullptr ||
            !::VirtualProtect(from_, sizeof(saved_), PAGE_EXECUTE_READWRITE, &protection_)) {
            from_ = nullptr;
            return;
        }
        std::memcpy(saved_, from_, sizeof(saved_));
        const auto distance =
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(to) -
                                       reinterpret_cast<std::uintptr_t>(from_) - sizeof(saved_));
        unsigned char jump[sizeof(saved_)] = {0xE9}; // jmp rel32
        std::memcpy(jump + 1, &distance, sizeof(distance));
        std::memcpy(from_, jump, sizeof(jump));
        ::FlushInstructionCache(::GetCurrentProcess(), from_, sizeof(saved_));
    }
    ~RedirectedFunction() {
        if (from_ != nullptr) {
            std::memcpy(from_, saved_, sizeof(saved_));
            ::FlushInstructionCache(::GetCurrentProcess(), from_, sizeof(saved_));
            DWORD ignored = 0;
            ::VirtualProtect(from_, sizeof(saved_), protection_, &ignored);
        }
    }
    RedirectedFunction(const RedirectedFunction&) = delete;
    RedirectedFunction& operator=(const RedirectedFunction&) = delete;

    bool Redirected() const { return from_ != nullptr; }

  private:
    unsigned char* from_;
    unsigned char saved_[5] = {};
    DWORD protection_ = 0;
};
