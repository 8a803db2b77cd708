#include "win32/AnsiConversion.h"

#include <windows.h>

bool ToAnsi(const std::wstring& text, std::string& ansi) {
    ansi.clear();
    if (text.empty()) {
        return true;
    }
    const int wideLength = static_cast<int>(text.size());
    BOOL usedDefaultChar = FALSE;
    const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), wideLength,
                                           nullptr, 0, nullptr, &usedDefaultChar);
    if (size <= 0 || usedDefaultChar) {
        return false;
    }
    ansi.resize(static_cast<std::size_t>(size));
    usedDefaultChar = FALSE;
    const int written = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), wideLength,
                                              &ansi[0], size, nullptr, &usedDefaultChar);
    return written == size && !usedDefaultChar;
}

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
