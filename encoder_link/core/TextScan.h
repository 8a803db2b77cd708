#pragma once
// The two scans that framing and parsing make over received text: where the
// next CR LF is, and which characters of a line are blanks and colons. Each
// comes twice, with the same answers (TextScan.cpp):
//
//   PlainScan  one character at a time: the reference, and what builds
//              without SSE2 use;
//   Sse2Scan   16 characters at a time, where text/Sse2.h finds SSE2.
//
// TextScan names the one the framer and the parser use: Sse2Scan where it
// exists. The tests build the encoder link's core a second time with
// TOLVANE_PLAIN_SCAN, so that every framing and parsing test runs over both,
// and compare the two directly.

#include "text/Sse2.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The blanks and the colons among up to 16 characters of a line: bit i is
// set where the i-th character is one. The parser splits a line at its
// blanks, and a colon after a blank starts an argument that runs to the end.
struct WordMarks {
    uint32_t Blanks;
    uint32_t Colons;
};

namespace PlainScan {
// Position of the CR of the first CR LF at or after `from` (at most the
// text's size), or npos. A lone CR ends nothing; nor does a CR last, whose LF
// may still come.
std::size_t FindCrLf(std::wstring_view text, std::size_t from);
// The marks of the 16 characters of `line` from `from` (below the line's
// size) on, or of those up to its end. Reads no character outside the line.
WordMarks MarksOf16(std::wstring_view line, std::size_t from);
} // namespace PlainScan

#ifdef TOLVANE_SSE2
namespace Sse2Scan {
// The 16 characters at `text` narrowed to one byte each, for comparing with
// a character below 0x7F.
//
// SSE2 compares 16 bytes at once, but 16 wchar_t take 32 bytes (Windows,
// UTF-16) or 64 (Linux, UTF-32). So the characters are first narrowed to one
// byte each with signed saturation: _mm_packs_epi32 turns 32-bit values into
// 16-bit ones, _mm_packs_epi16 16-bit values into bytes, and each clamps a
// value that does not fit to the nearest one that does. A character below
// 0x80 keeps its value; every other becomes 0x7F (0x80 to 0x7FFF, and
// anything larger in UTF-32) or 0x80 (0x8000 to 0xFFFF, negative as 16-bit
// values). Neither is below 0x7F, so no other character can equal a compared
// one after the narrowing: U+010D does not turn into a CR, nor U+2020 into a
// blank, as keeping only the low byte would make them. _mm_cmpeq_epi8 then
// sets the bytes equal to the character to 0xFF, and _mm_movemask_epi8
// gathers the top bit of each byte into bit i of a mask.
//
// Reads exactly the 16 characters at `text`, unaligned.
inline __m128i Narrowed16(const wchar_t* text) {
    const __m128i* at = reinterpret_cast<const __m128i*>(text);
    if constexpr (sizeof(wchar_t) == 2) {
        return _mm_packs_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
    } else {
        return _mm_packs_epi16(_mm_packs_epi32(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                               _mm_packs_epi32(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
    }
}

// As PlainScan's.
std::size_t FindCrLf(std::wstring_view text, std::size_t from);

// As PlainScan's. The block at the line's end ends with it and reaches back
// before `from` (those bits shifted out), so no read passes the line's end; a
// line shorter than a block is looked at one character at a time. Inline: a
// call for each block cost a tenth of the parsing of a PROGRESS line.
inline WordMarks MarksOf16(std::wstring_view line, std::size_t from) {
    const std::size_t size = line.size();
    if (size < 16) {
        return PlainScan::MarksOf16(line, from);
    }
    const std::size_t at = from + 16 <= size ? from : size - 16;
    const unsigned shift = static_cast<unsigned>(from - at);
    const __m128i narrow = Narrowed16(line.data() + at);
    return {static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(narrow, _mm_set1_epi8(' ')))) >>
                shift,
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(narrow, _mm_set1_epi8(':')))) >>
                shift};
}
} // namespace Sse2Scan
#endif

#ifdef TOLVANE_SSE2
namespace TextScan = Sse2Scan;
#else
namespace TextScan = PlainScan;
#endif
