#include "win32/SystemLibrary.h"

#include <cwchar>

void RestrictLibrarySearch() noexcept {
    // Windows 8 and later, and Windows 7 with the update that added the
    // search flags, have SetDefaultDllDirectories.
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    const auto setDefaultDllDirectories = LibraryFunction<SetDefaultDllDirectoriesFunction>(
        ::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
    if (setDefaultDllDirectories != nullptr &&
        setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return;
    }
    // Without it the program's own folder stays in the search; the current
    // directory at least goes.
    ::SetDllDirectoryW(L"");
}

ScopedLibrary LoadSystemLibrary(const wchar_t* fileName) noexcept {
    ScopedLibrary library(::LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (library || ::GetLastError() != ERROR_INVALID_PARAMETER) {
        return library;
    }
    // A Windows 7 without the update that added the search flags refuses
    // them: name the file by its full path in the system folder instead.
    wchar_t path[MAX_PATH];
    const UINT folder = ::GetSystemDirectoryW(path, MAX_PATH);
    const size_t nameLength = std::wcslen(fileName);
    if (folder == 0 || folder + 1 + nameLength >= MAX_PATH) {
        return library;
    }
    path[folder] = L'\\';
    std::wmemcpy(path + folder + 1, fileName, nameLength + 1);
    return ScopedLibrary(::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}
