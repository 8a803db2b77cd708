#pragma once
// Whether the build's processor has SSE2, decided here for every scan of the
// program: each SSE2 path has a plain twin that looks at one character at a
// time, and TOLVANE_PLAIN_SCAN builds the twins instead, so that the native
// tests run both. Every x86-64 processor has SSE2, and the x86 build requires
// it for its arithmetic; any compiler that says so takes the SSE2 paths.

#include <cstdint>

#if (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)) &&          \
    !defined(TOLVANE_PLAIN_SCAN)
#define TOLVANE_SSE2 1
#include <emmintrin.h>
#endif
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

// Index of the lowest set bit of `bits`, which is not 0: the parser walks the
// marks of a block with it, and the SSE2 scans their matches. Every mask is
// of 32 bits, one register in either build. One instruction, so inline.
inline int LowestBit(uint32_t bits) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index = 0;
    _BitScanForward(&index, bits);
    return static_cast<int>(index);
#else
    return __builtin_ctz(bits);
#endif
}

// Index of the highest set bit of `bits`, which is not 0.
inline int HighestBit(uint32_t bits) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index = 0;
    _BitScanReverse(&index, bits);
    return static_cast<int>(index);
#else
    return 31 - __builtin_clz(bits);
#endif
}
