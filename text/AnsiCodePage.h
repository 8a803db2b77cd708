#pragma once
// Text in the system's ANSI code page, whichever it is: single-byte,
// double-byte or UTF-8. Where it may be cut, so that no character is split
// between two conversions, and how it is converted so that a character
// without an exact counterpart is caught rather than replaced.

#include <array>
#include <cstddef>
#include <string>

// True for the lead bytes of the code page's double-byte characters.
using LeadByteTable = std::array<bool, 256>;

constexpr unsigned kUtf8CodePage = 65001;

// How the code page builds its characters from bytes.
struct CodePageLayout {
    bool Utf8 = false;         // one to four bytes a character
    LeadByteTable LeadBytes{}; // a double-byte code page's; none otherwise
};

// Length of the longest prefix of `bytes` that ends on a character boundary.
// What is left out is the start of a character whose rest has not arrived:
// a lead byte, or up to three bytes of a UTF-8 sequence. Bytes that can
// never become a character are not held back.
std::size_t CompleteCharactersLength(const char* bytes, std::size_t size,
                                     const CodePageLayout& layout);

// Every code page that Windows can make the ANSI one (single-byte,
// double-byte or UTF-8) reads a byte below 0x80 that is not the second byte
// of a double-byte character as the ASCII character of the same value. Only
// the bytes from the first one of 0x80 or more, to just past the byte that
// follows the last such (which may be its second byte), need the code page's
// conversion; what lies before and after is ASCII, widened as it is.
struct NonAsciiSpan {
    std::size_t Begin = 0; // == End when every byte is ASCII
    std::size_t End = 0;
};
NonAsciiSpan NonAsciiSpanOf(const char* bytes, std::size_t size);
// Each of `size` ASCII bytes as the wide character of the same value.
void WidenAscii(const char* bytes, std::size_t size, wchar_t* wide);

// The system's conversion of the bytes that need the code page.
class CodePageConverter {
  public:
    virtual ~CodePageConverter() = default;
    // `size` bytes of whole characters as wide text; empty where the code
    // page refuses them.
    virtual std::wstring ToWide(const char* bytes, std::size_t size) const = 0;
};

// Converts `pendingBytes` followed by `bytes` into `text`, replacing what it
// held and reusing its memory: the ASCII bytes before and after the span that
// needs the code page widened in place, that span through `converter`. A
// character cut off at the end stays in `pendingBytes` for the next call.
void DecodeAnsi(const CodePageLayout& layout, const CodePageConverter& converter,
                std::string& pendingBytes, const char* bytes, std::size_t size, std::wstring& text);

// WideCharToMultiByte's flags, by value.
constexpr unsigned long kNoBestFitChars = 0x400; // WC_NO_BEST_FIT_CHARS
constexpr unsigned long kErrInvalidChars = 0x80; // WC_ERR_INVALID_CHARS

// How text goes into a code page exactly. A single- or double-byte code page
// would otherwise put a look-alike or its default character in place of one
// it lacks; both are caught by the flag and the used-default answer. UTF-8
// takes neither (the conversion fails with them) and has every character;
// only a lone surrogate has no form in it, which its own flag catches.
struct ExactConversion {
    unsigned long Flags = 0;
    bool AsksUsedDefaultChar = false;
};
ExactConversion ExactConversionFor(unsigned codePage);
