#include "encoder_link/core/TextScan.h"

// The framer's scan costs nothing measurable called across files
// (scripts/bench-core.sh): one call a line. The parser's, one call a block of
// 16 characters, is inline in the header.

namespace PlainScan {

std::size_t FindCrLf(std::wstring_view text, std::size_t from) {
    for (std::size_t at = from; at + 1 < text.size(); ++at) {
        if (text[at] == L'\r' && text[at + 1] == L'\n') {
            return at;
        }
    }
    return std::wstring_view::npos;
}

WordMarks MarksOf16(std::wstring_view line, std::size_t from) {
    const std::size_t count = line.size() - from < 16 ? line.size() - from : 16;
    WordMarks marks{0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        marks.Blanks |= static_cast<uint32_t>(line[from + i] == L' ') << i;
        marks.Colons |= static_cast<uint32_t>(line[from + i] == L':') << i;
    }
    return marks;
}

} // namespace PlainScan

#ifdef TOLVANE_SSE2
namespace Sse2Scan {
namespace {

// Bit i set where text[i] is `c`, for the 16 characters at `text`; `c` must
// lie below 0x7F (see Narrowed16).
uint32_t Matches16(const wchar_t* text, char c) {
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(Narrowed16(text), _mm_set1_epi8(c))));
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

} // namespace Sse2Scan
#endif
