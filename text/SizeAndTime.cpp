#include "text/SizeAndTime.h"

#include "text/NumberWriters.h"

std::wstring FormatSize(double bytes, const std::wstring& decimalSeparator) {
    if (bytes >= 1048576.0) {
        return FormatDecimal(bytes / 1048576.0, decimalSeparator) + L" MB";
    }
    if (bytes >= 1024.0) {
        return FormatDecimal(bytes / 1024.0, decimalSeparator) + L" KB";
    }
    // Below a kilobyte the size is written as it came, unrounded.
    return DecimalText(bytes, decimalSeparator) + L" B";
}

std::wstring FormatTime(int32_t milliseconds) {
    // An encoder's estimate can fall below zero near the end; no time is left then.
    if (milliseconds < 0) {
        milliseconds = 0;
    }
    const int32_t hours = milliseconds / 3600000;
    const int32_t rest = milliseconds % 3600000;
    const int32_t minutes = rest / 60000;
    const int32_t seconds = rest % 60000 / 1000;
    return PadNumber(hours, 1) + L":" + PadNumber(minutes, 2) + L":" + PadNumber(seconds, 2);
}
