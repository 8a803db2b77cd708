#include "drop_window/core/NumberReading.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Checks the grammar of a decimal number and rewrites it for strtod in the C
// locale: [sign] digits [separator digits] [e [sign] digits], with at least
// one mantissa digit. Integers accept only [sign] digits.
bool ToCNumber(std::wstring_view text, const std::wstring& separator, bool allowFraction,
               std::string& out) {
    const std::wstring_view sep = separator.empty() ? std::wstring_view(L".") : separator;
    std::size_t i = 0;
    const std::size_t n = text.size();
    out.clear();
    if (i < n && (text[i] == L'+' || text[i] == L'-')) {
        out += static_cast<char>(text[i++]);
    }
    std::size_t mantissaDigits = 0;
    while (i < n && IsDigit(text[i])) {
        out += static_cast<char>(text[i++]);
        ++mantissaDigits;
    }
    if (allowFraction && text.substr(i, sep.size()) == sep) {
        i += sep.size();
        out += '.';
        while (i < n && IsDigit(text[i])) {
            out += static_cast<char>(text[i++]);
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) {
        return false;
    }
    if (allowFraction && i < n && (text[i] == L'e' || text[i] == L'E')) {
        out += 'e';
        ++i;
        if (i < n && (text[i] == L'+' || text[i] == L'-')) {
            out += static_cast<char>(text[i++]);
        }
        std::size_t exponentDigits = 0;
        while (i < n && IsDigit(text[i])) {
            out += static_cast<char>(text[i++]);
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    return i == n;
}

} // namespace

namespace {

// [sign] digits whose magnitude is at most `positiveLimit`, or `negativeLimit`
// after a minus, read straight from the text. 32 bits wide, which a 32-bit
// processor multiplies in one step: the bound is checked before each step,
// so the magnitude never wraps.
NumberFault ParseWhole(std::wstring_view text, uint32_t positiveLimit, uint32_t negativeLimit,
                       bool& negative, uint32_t& magnitude) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    negative = n > 0 && text[0] == L'-';
    if (n > 0 && (text[0] == L'+' || text[0] == L'-')) {
        ++i;
    }
    if (i == n) {
        return NumberFault::NotANumber;
    }
    magnitude = 0;
    bool overflow = false;
    for (; i < n; ++i) {
        if (!IsDigit(text[i])) {
            return NumberFault::NotANumber;
        }
        if (!overflow) {
            const uint32_t digit = static_cast<uint32_t>(text[i] - L'0');
            overflow = magnitude > 429496729u || (magnitude == 429496729u && digit > 5u);
            magnitude = magnitude * 10 + digit;
        }
    }
    if (overflow || magnitude > (negative ? negativeLimit : positiveLimit)) {
        return NumberFault::Overflow;
    }
    return NumberFault::None;
}

} // namespace

NumberFault ParseInt32(std::wstring_view text, int32_t& value) {
    bool negative = false;
    uint32_t magnitude = 0;
    const NumberFault fault = ParseWhole(text, 2147483647u, 2147483648u, negative, magnitude);
    if (fault == NumberFault::None) {
        value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                              : static_cast<int64_t>(magnitude));
    }
    return fault;
}

NumberFault ParseWindowHandle(std::wstring_view text, uint32_t& value) {
    bool negative = false;
    uint32_t magnitude = 0;
    const NumberFault fault = ParseWhole(text, 4294967295u, 2147483648u, negative, magnitude);
    if (fault == NumberFault::None) {
        value = negative ? 0u - magnitude : magnitude; // a negative one is its two's complement
    }
    return fault;
}

namespace {

// The separator is mostly one character: compared without a library call.
bool StartsWithSeparator(std::wstring_view text, std::wstring_view separator) {
    if (separator.size() == 1) {
        return !text.empty() && text[0] == separator[0];
    }
    return text.substr(0, separator.size()) == separator;
}

// The common case read where it lies: [sign] digits [separator digits] with at
// most 15 digits in all. Those digits are a whole number that a double holds
// exactly, and so is the power of ten below it, so one division gives the
// correctly rounded value, the same that strtod gives. False for anything
// else, which the full grammar and strtod then read.
bool ParsePlainDecimal(std::wstring_view text, const std::wstring& separator, double& value) {
    static const double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const std::wstring_view sep = separator.empty() ? std::wstring_view(L".") : separator;
    const std::size_t n = text.size();
    std::size_t i = 0;
    const bool negative = n > 0 && text[0] == L'-';
    if (n > 0 && (text[0] == L'+' || text[0] == L'-')) {
        ++i;
    }
    // The first nine digits in 32 bits, which a 32-bit processor multiplies
    // in one step; the rest of the fifteen in 64.
    uint32_t head = 0;
    uint64_t digits = 0;
    int count = 0;
    int fractionDigits = 0;
    const auto take = [&](wchar_t c) {
        const uint32_t digit = static_cast<uint32_t>(c - L'0');
        if (count < 9) {
            head = head * 10 + digit;
        } else if (count < 15) {
            digits = (count == 9 ? head : digits) * 10 + digit;
        }
        ++count;
    };
    // Digits past the 15th are only counted: the text then goes to strtod.
    for (; i < n && IsDigit(text[i]); ++i) {
        take(text[i]);
    }
    if (i < n && StartsWithSeparator(text.substr(i), sep)) {
        for (i += sep.size(); i < n && IsDigit(text[i]); ++i, ++fractionDigits) {
            take(text[i]);
        }
    }
    if (i != n || count == 0 || count > 15) {
        return false;
    }
    // Both below 2^63, and nine digits below 2^31: converted as signed
    // numbers, which the processor does in one step.
    const double whole = count <= 9 ? static_cast<double>(static_cast<int32_t>(head))
                                    : static_cast<double>(static_cast<int64_t>(digits));
    const double magnitude = whole / kPowersOfTen[fractionDigits];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

NumberFault ParseDouble(std::wstring_view text, const std::wstring& decimalSeparator,
                        double& value) {
    if (ParsePlainDecimal(text, decimalSeparator, value)) {
        return NumberFault::None;
    }
    std::string c;
    if (!ToCNumber(text, decimalSeparator, true, c)) {
        return NumberFault::NotANumber;
    }
    const double parsed = std::strtod(c.c_str(), nullptr);
    if (std::isinf(parsed)) {
        return NumberFault::Overflow;
    }
    value = parsed; // an underflow gives the nearest tiny value or 0
    return NumberFault::None;
}

NumberFault ParseSingle(std::wstring_view text, const std::wstring& decimalSeparator,
                        float& value) {
    double parsed = 0;
    const NumberFault fault = ParseDouble(text, decimalSeparator, parsed);
    if (fault != NumberFault::None) {
        return fault;
    }
    if (std::fabs(parsed) > FLT_MAX) {
        return NumberFault::Overflow;
    }
    value = static_cast<float>(parsed);
    return NumberFault::None;
}
