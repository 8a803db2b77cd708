#pragma once
// Finding and reading another process's windows, for the tests and the
// window benchmarks.

#include "WaitFor.h"

#include <windows.h>

#include <string>

inline std::wstring ClassOf(HWND window) {
    wchar_t name[128] = {};
    ::GetClassNameW(window, name, 128);
    return name;
}

// WM_GETTEXT with a time-out, so that a hung window cannot hang the caller.
inline std::wstring TextOf(HWND window) {
    wchar_t text[1024] = {};
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                          kGenerousWaitMs, &ignored);
    return text;
}

namespace window_search_detail {
struct Search {
    DWORD ProcessId;
    const wchar_t* ClassName;
    HWND Found;
};

inline BOOL CALLBACK Match(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == search->ProcessId && ::IsWindowVisible(window) &&
        (search->ClassName == nullptr || ClassOf(window) == search->ClassName)) {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}
} // namespace window_search_detail

// The first visible top-level window of the process, of the class if one is given.
inline HWND FindVisibleWindow(DWORD processId, const wchar_t* className = nullptr) {
    window_search_detail::Search search{processId, className, nullptr};
    ::EnumWindows(&window_search_detail::Match, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}
