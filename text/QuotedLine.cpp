#include "text/QuotedLine.h"

#include "text/NumberWriters.h"

namespace {

bool IsControl(wchar_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

std::wstring QuotedLine(std::wstring_view line) {
    const bool cut = line.size() > kQuotedLineLimit;
    const std::wstring_view shown = cut ? line.substr(0, kQuotedLineLimit) : line;
    std::wstring text;
    text.reserve(shown.size() + 8);
    text += L'"';
    for (wchar_t c : shown) {
        if (IsControl(c)) {
            text += L"\\x" + HexText(static_cast<unsigned>(c), 2);
        } else {
            text += c;
        }
    }
    text += cut ? L"...\"" : L"\"";
    return text;
}
