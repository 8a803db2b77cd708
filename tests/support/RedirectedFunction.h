#pragma once
// Every call of a function of a loaded system library, sent to a recorder of
// the same type while a RedirectedFunction is in scope: a jump written over
// the function's first bytes, which go back as they were at its end. It
// catches the calls made through an import table as well as those through a
// pointer from GetProcAddress, taken before or after. For what Wine does not
// do (or refuses), so that a test can still see what the program asks of the
// system. In 32-bit code any address is a relative jump away (5 bytes); in
// 64-bit code the recorder may lie further than a relative jump reaches, so
// the jump goes through rax, which a function may change before it reads its
// arguments (12 bytes). The process's other threads must not call the
// function meanwhile.

#include <windows.h>

#include <cstddef>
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
        if (from_ == nullptr ||
            !::VirtualProtect(from_, sizeof(saved_), PAGE_EXECUTE_READWRITE, &protection_)) {
            from_ = nullptr;
            return;
        }
        std::memcpy(saved_, from_, sizeof(saved_));
        unsigned char jump[kJumpSize] = {};
#if defined(_WIN64)
        jump[0] = 0x48; // mov rax, imm64
        jump[1] = 0xB8;
        const auto target = reinterpret_cast<std::uint64_t>(to);
        std::memcpy(jump + 2, &target, sizeof(target));
        jump[10] = 0xFF; // jmp rax
        jump[11] = 0xE0;
#else
        const auto distance =
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(to) -
                                       reinterpret_cast<std::uintptr_t>(from_) - kJumpSize);
        jump[0] = 0xE9; // jmp rel32
        std::memcpy(jump + 1, &distance, sizeof(distance));
#endif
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

    bool Redirected() const {
        return from_ != nullptr;
    }

  private:
#if defined(_WIN64)
    static constexpr std::size_t kJumpSize = 12;
#else
    static constexpr std::size_t kJumpSize = 5;
#endif
    unsigned char* from_;
    unsigned char saved_[kJumpSize] = {};
    DWORD protection_ = 0;
};
