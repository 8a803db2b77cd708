/*
 * Checks WidenWindowNumber on both sides of the sign bit, with one table serving 32-bit and 64-bit
 * builds.
 */
#include "encoder_link/core/WindowNumber.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(WindowNumber, IsWidenedWithItsSignAsWindowsWidensAWindowHandle) {
    const bool wide = sizeof(std::intptr_t) == 8;
    const struct {
        std::uint32_t Number;
        std::uint64_t Wide; // the handle's bits in a 64-bit program
    } cases[] = {
        {0x00000000u, 0x0000000000000000u}, {0x0001002Au, 0x000000000001002Au},
        {0x7FFFFFFFu, 0x000000007FFFFFFFu}, {0x80000000u, 0xFFFFFFFF80000000u},
        {0xFFFFFFFEu, 0xFFFFFFFFFFFFFFFEu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Number);
        // Passing through the pointer-sized unsigned type first keeps a 32-bit build from
        // spreading the sign into the upper half: 0x80000000 stays 0x80000000 there.
        const auto bits =
            static_cast<std::uint64_t>(static_cast<std::uintptr_t>(WidenWindowNumber(c.Number)));
        EXPECT_EQ(bits, wide ? c.Wide : std::uint64_t{c.Number});
    }
}

} // namespace
