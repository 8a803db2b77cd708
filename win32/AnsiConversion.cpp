#include "win32/AnsiConversion.h"

#include <windows.h>

std::wstring FromAnsi(const std::string& text) {
    if (text.empty()) {
        return L"";
    }
    const int length =
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        return L"";
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::string AnsiBytesOf(wchar_t character) {
    char ansi[8];
    const int length =
        ::WideCharToMultiByte(CP_ACP, 0, &character, 1, ansi, sizeof ansi, nullptr, nullptr);
    return std::string(ansi, length > 0 ? static_cast<std::size_t>(length) : 0);
}
