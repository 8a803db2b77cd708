#pragma once
// The two scans that framing and parsing make over received text: where the
// next CR LF is, and which characters of a line are blanks. Each comes twice,
// with the same answers (TextScan.cpp):
//
//   PlainScan  one character at a time: the reference, and what builds
//              without SSE2 use;
//   Sse2Scan   16 characters at a time, where the processor has SSE2 (every
//              x86-64 processor; the Windows build requires it anyway for its
//              arithmetic).
//
// TextScan names the one the framer and the parser use: Sse2Scan where it
// exists, unless TOLVANE_PLAIN_SCAN is defined. The tests build the encoder
// link's core a second time with it, so that every framing and parsing test
// runs over both, and compare the two directly.

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TOLVANE_SSE2 1
#endif
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace PlainScan {
// Position of the CR of the first CR LF at or after `from` (at most the
// text's size), or npos. A lone CR ends nothing; nor does a CR last, whose LF
// may still come.
std::size_t FindCrLf(std::wstring_view text, std::size_t from);
// The blanks of the 64 characters of `line` from `from` (at most the line's
// size) on, or of those up to its end: bit i set where line[from + i] is a
// blank. Reads no character outside the line.
uint64_t BlankMask(std::wstring_view line, std::size_t from);
} // namespace PlainScan

#ifdef TOLVANE_SSE2
namespace Sse2Scan {
// As PlainScan's.
std::size_t FindCrLf(std::wstring_view text, std::size_t from);
uint64_t BlankMask(std::wstring_view line, std::size_t from);
} // namespace Sse2Scan
#endif

#if defined(TOLVANE_SSE2) && !defined(TOLVANE_PLAIN_SCAN)
namespace TextScan = Sse2Scan;
#else
namespace TextScan = PlainScan;
#endif

// Index of the lowest set bit of `bits`, which is not 0: the parser walks the
// blanks of a mask with it, and the SSE2 scans their matches. One instruction,
// so inline.
inline int LowestBit(uint64_t bits) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index = 0;
#if defined(_M_X64)
    _BitScanForward64(&index, bits);
#else
    // 32-bit MSVC has no 64-bit scan: the low half first, then the high one.
    const unsigned long low = static_cast<unsigned long>(bits);
    if (low != 0) {
        _BitScanForward(&index, low);
    } else {
        _BitScanForward(&index, static_cast<unsigned long>(bits >> 32));
        index += 32;
    }
#endif
    return static_cast<int>(index);
#else
    return __builtin_ctzll(bits);
#endif
}
