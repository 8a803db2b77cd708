#include "encoder_link/core/HexText.h"

std::wstring HexText(unsigned long long value, int minDigits) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    wchar_t digits[16];
    int count = 0;
    do {
        digits[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::wstring text(minDigits > count ? static_cast<std::size_t>(minDigits - count) : 0, L'0');
    while (count > 0) {
        text += digits[--count];
    }
    return text;
}
