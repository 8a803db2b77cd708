#pragma once
// The encoder names its window (INIT) as a 32-bit number, whatever its own
// build. Window handles are 32 bits wide on 64-bit Windows too, and a 64-bit
// program sees each one widened with its sign (as the system widens them
// between 32-bit and 64-bit processes); so does the x64 tool.

#include <cstdint>

constexpr std::intptr_t WidenWindowNumber(std::uint32_t number) {
    return static_cast<std::intptr_t>(static_cast<std::int32_t>(number));
}
