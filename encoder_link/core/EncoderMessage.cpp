#include "encoder_link/core/EncoderMessage.h"

#include "encoder_link/core/LinkText.h"

#include <cstdint>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif
// Every x86-64 processor has SSE2, and the Windows build requires it for its
// arithmetic; elsewhere the same work is done a character at a time.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TOLVANE_SSE2 1
#include <emmintrin.h>
#endif

namespace {

// Upper case for the command word: the catalogue is plain ASCII, so only
// ASCII letters need folding; other characters can never match a command.
// Replaces the text, reusing its memory.
void SetUpperAscii(std::wstring& target, const wchar_t* text, std::size_t length) {
    if (target.size() != length) {
        target.resize(length); // the library's call only when the length changes
    }
    wchar_t* const out = &target[0];
    for (std::size_t i = 0; i < length; ++i) {
        // Without a branch, which would mispredict at every command in lower case.
        const wchar_t c = text[i];
        const bool lower = static_cast<unsigned>(c) - L'a' < 26u;
        out[i] = static_cast<wchar_t>(c - (lower ? L'a' - L'A' : 0));
    }
}

#ifdef TOLVANE_SSE2
// Bit i set where text[i] is `c`, a character below 0x7F, for the 16 characters
// at `text`: they are narrowed to 16 bytes with signed saturation, which
// keeps every character below 0x7F as it is and makes every other 0x7F or
// 0x80, then compared at once.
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
#else
uint32_t Matches16(const wchar_t* text, char c) {
    uint32_t matches = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        matches |= static_cast<uint32_t>(text[i] == static_cast<wchar_t>(c)) << i;
    }
    return matches;
}
#endif

// Index of the lowest set bit of `bits`, which is not 0.
int LowestBit(uint64_t bits) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index = 0;
#if defined(_M_X64)
    _BitScanForward64(&index, bits);
#else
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

// Bit i set where chunk[i] is a blank, for `count` characters up to 64, in a
// line of at least 16. The last 16 are compared as one block that ends with
// the chunk, overlapping the block before it or reaching back into the line
// before the chunk: no read passes the line's end.
uint64_t BlankMask(const wchar_t* chunk, std::size_t count) {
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

// The same for a line shorter than 16 characters, one character at a time:
// reading a whole block could pass the end of the line's memory.
uint64_t ShortBlankMask(const wchar_t* text, std::size_t count) {
    uint64_t blanks = 0;
    for (std::size_t i = 0; i < count; ++i) {
        blanks |= static_cast<uint64_t>(text[i] == L' ') << i;
    }
    return blanks;
}

// Position of the first CR at or after `from`, or npos: 16 characters at a
// time while they last, then the last 16 of the text (a call per line to the
// library's wmemchr cost more than the search itself), one at a time in a
// text shorter than that.
std::size_t FindCr(const wchar_t* text, std::size_t size, std::size_t from) {
    for (; from + 16 <= size; from += 16) {
        const uint32_t crs = Matches16(text + from, '\r');
        if (crs != 0) {
            return from + static_cast<std::size_t>(LowestBit(crs));
        }
    }
    if (from < size) {
        if (size >= 16) {
            const std::size_t at = size - 16;
            const uint32_t crs = Matches16(text + at, '\r') & (~0u << (from - at));
            if (crs != 0) {
                return at + static_cast<std::size_t>(LowestBit(crs));
            }
        } else {
            for (; from < size; ++from) {
                if (text[from] == L'\r') {
                    return from;
                }
            }
        }
    }
    return std::wstring::npos;
}

// Position of the first CR LF at or after `from`, or npos.
std::size_t FindCrLf(const wchar_t* text, std::size_t size, std::size_t from) {
    while (from < size) {
        const std::size_t cr = FindCr(text, size, from);
        if (cr == std::wstring::npos) {
            return std::wstring::npos;
        }
        if (cr + 1 < size && text[cr + 1] == L'\n') {
            return cr;
        }
        from = cr + 1; // a lone CR is part of the line; a CR last waits for its LF
    }
    return std::wstring::npos;
}

} // namespace

void ParseMessage(std::wstring_view strLine, EncoderMessage& message) {
    message.Line = strLine;
    message.Args.clear(); // the views reuse the array's memory
    const wchar_t* const text = strLine.data();
    const std::size_t n = strLine.size();
    // The blanks of 64 characters at a time become the bits of a mask, with
    // no branch per character: a loop that stops at each blank mispredicts
    // there, and that was most of the time a PROGRESS line took.
    std::size_t chunk = 0;
    uint64_t blanks = n < 16 ? ShortBlankMask(text, n) : BlankMask(text, n < 64 ? n : 64);
    // The command: up to the first blank, or all of a line without one.
    while (blanks == 0) {
        chunk += 64;
        if (chunk >= n) {
            SetUpperAscii(message.Command, text, n);
            message.ArgCount = 0;
            return;
        }
        blanks = BlankMask(text + chunk, n - chunk < 64 ? n - chunk : 64);
    }
    std::size_t start = chunk + static_cast<std::size_t>(LowestBit(blanks)); // of the next word
    SetUpperAscii(message.Command, text, start);
    ++start;
    blanks &= blanks - 1;
    // The arguments, each ended by a blank.
    for (;;) {
        for (; blanks != 0; blanks &= blanks - 1) {
            if (text[start] == L':') {
                break; // runs to the end of the line, blanks and all
            }
            const std::size_t blank = chunk + static_cast<std::size_t>(LowestBit(blanks));
            message.Args.emplace_back(text + start, blank - start);
            start = blank + 1;
        }
        chunk += 64;
        if (chunk >= n || (start < n && text[start] == L':')) {
            break;
        }
        blanks = BlankMask(text + chunk, n - chunk < 64 ? n - chunk : 64);
    }
    if (start < n) {
        if (text[start] == L':') {
            message.Args.emplace_back(text + start + 1, n - start - 1);
        } else {
            message.Args.emplace_back(text + start, n - start);
        }
    }
    message.ArgCount = static_cast<int32_t>(message.Args.size());
}

EncoderMessage ParseMessage(std::wstring_view strLine) {
    EncoderMessage message;
    ParseMessage(strLine, message);
    return message;
}

void MakeEmptyArray(std::vector<std::wstring_view>& lines) {
    lines.clear();
}

void LineFramer::Clear() {
    pending_.clear();
    joined_.clear();
    overlong_.clear();
}

void LineFramer::Overlong(std::wstring_view start) {
    overlong_ = OverlongLineText(start);
    // Its memory goes back at once.
    std::wstring().swap(pending_);
    std::wstring().swap(joined_);
}

void LineFramer::TakeLines(std::wstring_view received, std::vector<std::wstring_view>& lines) {
    MakeEmptyArray(lines);
    if (!overlong_.empty()) {
        return;
    }
    const wchar_t* const text = received.data();
    const std::size_t size = received.size();
    // Lines are views straight into the received text: copying a large read
    // into `pending_` first would cost a second pass and fresh memory for all of it.
    std::size_t start = 0;
    if (!pending_.empty()) {
        // The first line began in earlier text; a CR at the end of what was
        // pending may pair with an LF that just came.
        if (pending_.back() == L'\r' && size > 0 && text[0] == L'\n') {
            pending_.pop_back();
            start = 1;
        } else {
            const std::size_t end = FindCrLf(text, size, 0);
            if (end == std::wstring::npos) {
                // One more character for a CR last, whose LF may still come.
                if (pending_.size() + size > kLongestLine + 1) {
                    Overlong(pending_);
                    return;
                }
                pending_.append(received);
                return;
            }
            pending_.append(text, end);
            start = end + 2;
        }
        if (pending_.size() > kLongestLine) {
            Overlong(pending_);
            return;
        }
        joined_.swap(pending_); // `pending_` keeps the other buffer's memory for the tail
        pending_.clear();
        lines.emplace_back(joined_);
    }
    for (std::size_t cr = FindCrLf(text, size, start); cr != std::wstring::npos;
         cr = FindCrLf(text, size, start)) {
        if (cr - start > kLongestLine) {
            Overlong(received.substr(start, cr - start));
            return;
        }
        lines.emplace_back(text + start, cr - start);
        start = cr + 2;
    }
    if (size - start > kLongestLine + 1) {
        Overlong(received.substr(start));
        return;
    }
    pending_.assign(text + start, size - start);
}
