#pragma once
// Owners, in the manner of win32/ScopedWin32.h, for resources that only the
// tests open: brushes, windows, a file search of a folder and a registry key.

#include "win32/ScopedWin32.h"

#include <windows.h>

// File searches of FindFirstFile, ended with FindClose. Its INVALID_HANDLE_VALUE
// counts as no search.
struct FindHandleTraits {
    using Value = HANDLE;
    static bool IsSet(HANDLE search) { return search != nullptr && search != INVALID_HANDLE_VALUE; }
    static void Release(HANDLE search) { ::FindClose(search); }
};
using ScopedFindHandle = ScopedOwner<FindHandleTraits>;

// Open registry keys, closed with RegCloseKey.
struct RegistryKeyTraits {
    using Value = HKEY;
    static bool IsSet(HKEY key) { return key != nullptr; }
    static void Release(HKEY key) { ::RegCloseKey(key); }
};
using ScopedRegistryKey = ScopedOwner<RegistryKeyTraits>;

// Brushes, deleted with DeleteObject.
using ScopedBrush = ScopedOwner<GdiObjectTraits<HBRUSH>>;

// Windows made by their owner, destroyed with DestroyWindow.
struct WindowTraits {
    using Value = HWND;
    static bool IsSet(HWND window) { return window != nullptr; }
    static void Release(HWND window) { ::DestroyWindow(window); }
};
using ScopedWindow = ScopedOwner<WindowTraits>;
