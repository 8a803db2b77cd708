#include "encoder_link/core/TextScan.h"

// No measurable cost from calling these across files rather than inline
// (scripts/bench-core.sh, framing and parsing of PROGRESS lines): a scan per
// line and one per 64 characters of a line.

namespace PlainScan {

std::size_t FindCrLf(std::wstring_view text, std::size_t from) {
    for (std::size_t at = from; at + 1 < text.size(); ++at) {
        if (text[at] == L'\r' && text[at + 1] == L'\n') {
            return at;
        }
    }
    return std::wstring_view::npos;
}

uint64_t BlankMask(std::wstring_view line, std::size_t from) {
    const std::size_t count = line.size() - from < 64 ? line.size() - from : 64;
    uint64_t blanks = 0;
    for (std::size_t i = 0; i < count; ++i) {
        blanks |= static_cast<uint64_t>(line[from + i] == L' ') << i;
    }
    return blanks;
}

} // namespace PlainScan

#ifdef TOLVANE_SSE2
namespace Sse2Scan {
namespace {

// Bit i set where text[i] is `c`, for the 16 characters at `text`; `c` must
// lie below 0x7F.
//
// SSE2 compares 16 bytes at once, but 16 wchar_t take 32 bytes (Windows,
// UTF-16) or 64 (Linux, UTF-32). So the characters are first narrowed to one
// byte each with signed saturation: _mm_packs_epi32 turns 32-bit values into
// 16-bit ones, _mm_packs_epi16 16-bit values into bytes, and each clamps a
// value that does not fit to the nearest one that does. A character below
// 0x80 keeps its value; every other becomes 0x7F (0x80 to 0x7FFF, and
// anything larger in UTF-32) or 0x80 (0x8000 to 0xFFFF, negative as 16-bit
// values). Neither is below 0x7F, so no other character can equal `c` after
// the narrowing: U+010D does not turn into a CR, nor U+2020 into a blank, as
// keeping only the low byte would make them. _mm_cmpeq_epi8 then sets the
// bytes equal to `c` to 0xFF, and _mm_movemask_epi8 gathers the top bit of
// each byte into bit i of the result.
//
// Reads exactly the 16 characters at `text`, unaligned.
uint32_t Matches16(const wchar_t* text, char c) {
    const __m128i* at = reinterpret_cast<const __m128i*>(text);
    __m128i narrow;
    if constexpr (sizeof(wchar_t) == 2) {
        narrow = _mm_packs_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
    } else {
        narrow = _mm_packs_epi16(_mm_packs_epi32(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                 _mm_packs_epi32(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
    }
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(narrow, _mm_set1_epi8(c))));
}

// Position of the first CR at or after `from`, or npos: 16 characters at a
// time while whole blocks last, then one block that ends with the text and
// overlaps the one before it, its bits before `from` dropped, so that no read
// passes the text's end. A text shorter than a block is scanned one
// character at a time. (A call per line to the library's wmemchr cost more
// than the search itself.)
std::size_t FindCr(std::wstring_view text, std::size_t from) {
    const wchar_t* const data = text.data();
    const std::size_t size = text.size();
    for (; from + 16 <= size; from += 16) {
        const uint32_t crs = Matches16(data + from, '\r');
        if (crs != 0) {
            return from + static_cast<std::size_t>(LowestBit(crs));
        }
    }
    if (from < size) {
        if (size < 16) {
            for (; from < size; ++from) {
                if (data[from] == L'\r') {
                    return from;
                }
            }
            return std::wstring_view::npos;
        }
        const std::size_t last = size - 16;
        const uint32_t crs = Matches16(data + last, '\r') & (~0u << (from - last));
        if (crs != 0) {
            return last + static_cast<std::size_t>(LowestBit(crs));
        }
    }
    return std::wstring_view::npos;
}

} // namespace

std::size_t FindCrLf(std::wstring_view text, std::size_t from) {
    while (from < text.size()) {
        const std::size_t cr = FindCr(text, from);
        if (cr == std::wstring_view::npos) {
            break;
        }
        if (cr + 1 < text.size() && text[cr + 1] == L'\n') {
            return cr;
        }
        from = cr + 1; // a lone CR is part of the line; a CR last waits for its LF
    }
    return std::wstring_view::npos;
}

// Up to four blocks of 16. When fewer than 16 characters are left, the last
// block ends with the line and reaches back before `from` (those bits shifted
// out of the mask), so no read passes the line's end. A line shorter than a
// block is scanned one character at a time.
uint64_t BlankMask(std::wstring_view line, std::size_t from) {
    if (line.size() < 16) {
        return PlainScan::BlankMask(line, from);
    }
    const wchar_t* const chunk = line.data() + from;
    const std::size_t count = line.size() - from < 64 ? line.size() - from : 64;
    if (count < 16) {
        return Matches16(chunk + count - 16, ' ') >> (16 - count);
    }
    uint64_t blanks = 0;
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        blanks |= static_cast<uint64_t>(Matches16(chunk + i, ' ')) << i;
    }
    if (i < count) {
        blanks |= static_cast<uint64_t>(Matches16(chunk + count - 16, ' ')) << (count - 16);
    }
    return blanks;
}

} // namespace Sse2Scan
#endif
