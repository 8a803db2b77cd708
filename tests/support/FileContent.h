#pragma once
// Whole files in one call, for the files that the tests give the programs
// under test and the ones those programs write back.

#include "win32/ScopedWin32.h"

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

// Creates or replaces the file with the bytes; true once all are written.
inline bool WriteWholeFile(const std::wstring& path, const void* data, std::size_t size) {
    const AutoCloseHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    DWORD written = 0;
    return ::WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) &&
           written == size;
}

inline bool WriteWholeFile(const std::wstring& path, const std::string& content) {
    return WriteWholeFile(path, content.data(), content.size());
}

// The file's bytes, or nothing when it cannot be opened. Another program may
// hold it open meanwhile, even to write or delete it.
inline std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    const AutoCloseHandle file(::CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        content.append(buffer, got);
    }
    return content;
}
