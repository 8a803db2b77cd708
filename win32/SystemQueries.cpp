#include "win32/SystemQueries.h"

#include <windows.h>

#include <cstring>
#include <vector>

std::wstring ModulePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return L"";
        }
        if (length < buffer.size()) {
            return std::wstring(buffer.data(), length);
        }
        buffer.resize(buffer.size() * 2);
    }
}

// VERSION.DLL would cost its loading at every start for these three numbers.
VersionNumbers ResourceVersion() {
    const HRSRC resource = ::FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    const HGLOBAL loaded = resource != nullptr ? ::LoadResource(nullptr, resource) : nullptr;
    const auto* data =
        loaded != nullptr ? static_cast<const unsigned char*>(::LockResource(loaded)) : nullptr;
    // VS_VERSIONINFO: three WORDs, the key "VS_VERSION_INFO" with its zero,
    // padding to a DWORD boundary, then the fixed file information.
    constexpr std::size_t kFixedInfoOffset =
        (3 * sizeof(WORD) + 16 * sizeof(WCHAR) + 3) & ~std::size_t{3};
    const DWORD size = resource != nullptr ? ::SizeofResource(nullptr, resource) : 0;
    if (data == nullptr || size < kFixedInfoOffset + sizeof(VS_FIXEDFILEINFO)) {
        return {};
    }
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, data + kFixedInfoOffset, sizeof info);
    if (info.dwSignature != 0xFEEF04BD) {
        return {};
    }
    return {HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS),
            HIWORD(info.dwFileVersionLS)};
}

std::wstring DecimalSeparator() {
    // Asked again at every change of the regional format: Windows hands a
    // running process the new settings once it has announced them.
    wchar_t separator[8] = L".";
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) == 0) {
        return L".";
    }
    return separator;
}
