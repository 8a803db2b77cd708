#include "text/AnsiCodePage.h"

#include "text/Sse2.h"

namespace {

bool IsContinuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// The length of the UTF-8 sequence that `lead` starts, or 0 for a byte that
// starts none (a continuation byte, or one no well-formed text holds).
std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Whether `second` may follow `lead`: the ranges that keep out overlong
// forms, surrogates and code points above U+10FFFF.
bool FitsAfterLead(unsigned char lead, unsigned char second) {
    switch (lead) {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return IsContinuation(second);
    }
}

std::size_t CompleteUtf8Length(const unsigned char* bytes, std::size_t size) {
    // Only a sequence's first three bytes can wait for the rest, so the
    // start of the cut-off one lies among the last three bytes.
    const std::size_t earliest = size > 3 ? size - 3 : 0;
    for (std::size_t start = size; start > earliest;) {
        --start;
        if (IsContinuation(bytes[start])) {
            continue;
        }
        const std::size_t length = Utf8SequenceLength(bytes[start]);
        const std::size_t present = size - start;
        if (length == 0 || present >= length) {
            return size; // complete, or never a character: nothing waits
        }
        if (present >= 2 && !FitsAfterLead(bytes[start], bytes[start + 1])) {
            return size;
        }
        for (std::size_t i = start + 2; i < size; ++i) {
            if (!IsContinuation(bytes[i])) {
                return size;
            }
        }
        return start;
    }
    return size;
}

std::size_t CompleteDoubleByteLength(const unsigned char* bytes, std::size_t size,
                                     const LeadByteTable& leadBytes) {
    // A single-byte code page cuts no character.
    bool anyLeadByte = false;
    for (const bool lead : leadBytes) {
        anyLeadByte |= lead;
    }
    if (!anyLeadByte) {
        return size;
    }
    // Walk forward from a known boundary: a trail byte can look like a lead
    // byte, so the end of the text alone cannot tell.
    std::size_t position = 0;
    while (position < size) {
        const std::size_t length = leadBytes[bytes[position]] ? 2 : 1;
        if (position + length > size) {
            break;
        }
        position += length;
    }
    return position;
}

} // namespace

std::size_t CompleteCharactersLength(const char* bytes, std::size_t size,
                                     const CodePageLayout& layout) {
    const auto* unsignedBytes = reinterpret_cast<const unsigned char*>(bytes);
    return layout.Utf8 ? CompleteUtf8Length(unsignedBytes, size)
                       : CompleteDoubleByteLength(unsignedBytes, size, layout.LeadBytes);
}

// Both look at 16 bytes at a time where text/Sse2.h finds SSE2, and at one
// byte at a time in their plain twins: the encoder's output comes through
// them whole.
NonAsciiSpan NonAsciiSpanOf(const char* bytes, std::size_t size) {
    const auto* unsignedBytes = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t begin = 0;
#ifdef TOLVANE_SSE2
    // The top bit of each byte is its bit in the mask.
    for (; begin + 16 <= size; begin += 16) {
        const int high = _mm_movemask_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(unsignedBytes + begin)));
        if (high != 0) {
            begin += static_cast<std::size_t>(LowestBit(static_cast<unsigned>(high)));
            break;
        }
    }
#endif
    while (begin < size && unsignedBytes[begin] < 0x80) {
        ++begin;
    }
    if (begin == size) {
        return {size, size};
    }
    std::size_t end = size; // one past the last byte of 0x80 or more
#ifdef TOLVANE_SSE2
    for (; end >= begin + 16; end -= 16) {
        const int high = _mm_movemask_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(unsignedBytes + end - 16)));
        if (high != 0) {
            end -= static_cast<std::size_t>(15 - HighestBit(static_cast<uint32_t>(high)));
            break;
        }
    }
#endif
    while (unsignedBytes[end - 1] < 0x80) {
        --end;
    }
    return {begin, end + 1 < size ? end + 1 : size};
}

void WidenAscii(const char* bytes, std::size_t size, wchar_t* wide) {
    std::size_t i = 0;
#ifdef TOLVANE_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i narrow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i low = _mm_unpacklo_epi8(narrow, zero);
        const __m128i high = _mm_unpackhi_epi8(narrow, zero);
        auto* out = reinterpret_cast<__m128i*>(wide + i);
        if constexpr (sizeof(wchar_t) == 2) {
            _mm_storeu_si128(out, low);
            _mm_storeu_si128(out + 1, high);
        } else {
            _mm_storeu_si128(out, _mm_unpacklo_epi16(low, zero));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, zero));
            _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high, zero));
            _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high, zero));
        }
    }
#endif
    for (; i < size; ++i) {
        wide[i] = static_cast<wchar_t>(bytes[i]);
    }
}

void DecodeAnsi(const CodePageLayout& layout, const CodePageConverter& converter,
                std::string& pendingBytes, const char* bytes, std::size_t size,
                std::wstring& text) {
    // Straight from the read's buffer unless a character's start waits.
    if (!pendingBytes.empty()) {
        pendingBytes.append(bytes, size);
        bytes = pendingBytes.data();
        size = pendingBytes.size();
    }
    const std::size_t complete = CompleteCharactersLength(bytes, size, layout);
    // The encoder's output is mostly ASCII, which needs no call of the system.
    const NonAsciiSpan span = NonAsciiSpanOf(bytes, complete);
    const std::wstring converted = span.End > span.Begin
                                       ? converter.ToWide(bytes + span.Begin, span.End - span.Begin)
                                       : std::wstring();
    const std::size_t after = complete - span.End;
    // Into the memory of the last read's text: fresh memory for every read
    // costs more than converting it.
    text.resize(span.Begin + converted.size() + after);
    WidenAscii(bytes, span.Begin, &text[0]);
    converted.copy(&text[span.Begin], converted.size());
    WidenAscii(bytes + span.End, after, &text[span.Begin + converted.size()]);
    if (bytes == pendingBytes.data()) {
        pendingBytes.erase(0, complete);
    } else {
        pendingBytes.assign(bytes + complete, size - complete);
    }
}

ExactConversion ExactConversionFor(unsigned codePage) {
    if (codePage == kUtf8CodePage) {
        return {kErrInvalidChars, false};
    }
    return {kNoBestFitChars, true};
}
