#pragma once
// Libraries the program loads at run time come from the system folder only,
// never from its own folder or the current directory, where anyone could
// plant a DLL of the same name.

#include "win32/ScopedWin32.h"

// Takes the program's own folder and the current directory out of the search
// for every DLL loaded from now on, by the program or by Windows on its
// behalf: only System32 is searched. Called first thing at start.
void RestrictLibrarySearch() noexcept;

// Loads `fileName` (such as L"shell32.dll") from System32; empty on failure.
ScopedLibrary LoadSystemLibrary(const wchar_t* fileName) noexcept;

// The exported function `name` of `library` as a `Function` pointer, or
// nullptr when the library is missing or does not export it.
template <typename Function> Function LibraryFunction(HMODULE library, const char* name) noexcept {
    if (library == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}
