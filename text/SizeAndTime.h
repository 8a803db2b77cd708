#pragma once
// Sizes and times written for people, as the status box shows them; the
// decimal separator is the caller's.

#include <cstdint>
#include <string>

// "12.34 MB", "1.5 KB", "1023 B": the unit is chosen before the rounding.
std::wstring FormatSize(double bytes, const std::wstring& decimalSeparator);

// "H:MM:SS"; hours are not limited to 23. A time below zero is "0:00:00".
std::wstring FormatTime(int32_t milliseconds);
