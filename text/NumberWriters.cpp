#include "text/NumberWriters.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// printf output in the C locale, with its '.' replaced by the user's separator.
std::wstring WithSeparator(const char* text, const std::wstring& decimalSeparator) {
    std::wstring result;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '.') {
            result += decimalSeparator;
        } else {
            result += static_cast<wchar_t>(*c);
        }
    }
    return result;
}

void StripTrailingZeros(std::string& text) {
    const std::size_t point = text.find('.');
    if (point == std::string::npos) {
        return;
    }
    std::size_t end = text.size();
    while (end > point + 1 && text[end - 1] == '0') {
        --end;
    }
    if (end == point + 1) {
        --end;
    }
    text.erase(end);
}

} // namespace

std::wstring IntegerText(long long number) {
    wchar_t digits[24];
    wchar_t* end = digits + 24;
    wchar_t* at = end;
    unsigned long long magnitude = number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                                              : static_cast<unsigned long long>(number);
    do {
        *--at = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) {
        *--at = L'-';
    }
    return std::wstring(at, end);
}

std::wstring PadNumber(int32_t number, int32_t width) {
    std::wstring text = IntegerText(number);
    if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), L'0');
    }
    return text;
}

namespace {

template <typename Char>
void AppendHexDigits(std::basic_string<Char>& text, unsigned long long value, int minDigits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    Char digits[16];
    int count = 0;
    do {
        digits[count++] = static_cast<Char>(kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (minDigits > count) {
        text.append(static_cast<std::size_t>(minDigits - count), static_cast<Char>('0'));
    }
    while (count > 0) {
        text += digits[--count];
    }
}

} // namespace

void AppendHex(std::string& text, unsigned long long value, int minDigits) {
    AppendHexDigits(text, value, minDigits);
}

void AppendHex(std::wstring& text, unsigned long long value, int minDigits) {
    AppendHexDigits(text, value, minDigits);
}

std::wstring HexText(unsigned long long value, int minDigits) {
    std::wstring text;
    AppendHex(text, value, minDigits);
    return text;
}

std::wstring FormatDecimal(double value, const std::wstring& decimalSeparator) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? L"NaN" : (value < 0 ? L"-Infinity" : L"Infinity");
    }
    const double scaled = value * 100.0;
    if (std::fabs(scaled) < 9.0e15) {
        // Exact in a double and in 64 bits; nearbyint rounds halves to even.
        const long long hundredths = static_cast<long long>(std::nearbyint(scaled));
        if (hundredths == 0) {
            return L"0";
        }
        const unsigned long long magnitude =
            static_cast<unsigned long long>(hundredths < 0 ? -hundredths : hundredths);
        std::wstring text = hundredths < 0 ? L"-" : L"";
        text += IntegerText(static_cast<long long>(magnitude / 100));
        const unsigned fraction = static_cast<unsigned>(magnitude % 100);
        if (fraction != 0) {
            text += decimalSeparator;
            text += static_cast<wchar_t>(L'0' + fraction / 10);
            if (fraction % 10 != 0) {
                text += static_cast<wchar_t>(L'0' + fraction % 10);
            }
        }
        return text;
    }
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text = buffer;
    StripTrailingZeros(text);
    return WithSeparator(text.c_str(), decimalSeparator);
}

std::wstring DecimalText(double value, const std::wstring& decimalSeparator) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return WithSeparator(buffer, decimalSeparator);
}
