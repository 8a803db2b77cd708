#pragma once
// Numbers written as text, for every subsystem: whole numbers in decimal and
// hexadecimal, and real numbers with the user's decimal separator. Written by
// hand: std::to_wstring and the C library's wide printf would come into the
// program for these alone, and the hand-written digits are several times
// faster for a burst of progress lines.

#include <cstdint>
#include <string>

// A whole number in plain decimal: "-42".
std::wstring IntegerText(long long number);

// The number in decimal, with zeros in front up to `width` characters.
std::wstring PadNumber(int32_t number, int32_t width);

// `value` in upper-case hexadecimal digits, with zeros in front up to
// `minDigits`: HexText(0xC0000005, 8) is "C0000005", HexText(0x1B, 2) "1B".
std::wstring HexText(unsigned long long value, int minDigits = 1);
// The same digits at the end of `text`, narrow or wide.
void AppendHex(std::string& text, unsigned long long value, int minDigits);
void AppendHex(std::wstring& text, unsigned long long value, int minDigits);

// Rounded to two decimals, halves to the even neighbour, in its shortest form:
// 45.5, 100, 29.97.
std::wstring FormatDecimal(double value, const std::wstring& decimalSeparator);

// The value as it is, in up to 15 significant digits: 1023.5.
std::wstring DecimalText(double value, const std::wstring& decimalSeparator);
