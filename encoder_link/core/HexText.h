#pragma once
// Numbers in hexadecimal, written by hand: std::to_wstring and the C
// library's wide printf would come into the program for these alone.

#include <string>

// `value` in upper-case hexadecimal digits, with zeros in front up to
// `minDigits`: HexText(0xC0000005, 8) is "C0000005", HexText(0x1B, 2) "1B".
std::wstring HexText(unsigned long long value, int minDigits = 1);
