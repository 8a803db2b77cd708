// A DLL to plant beside the tool under a system DLL's name: when a process
// loads it, it adds that process's path to a marker file beside itself,
// "<its own path>.loaded", and then refuses to load: it has none of the
// system DLL's functions.

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    wchar_t marker[MAX_PATH + 8] = {};
    const DWORD length = ::GetModuleFileNameW(self, marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return TRUE;
    }
    ::lstrcatW(marker, L".loaded");
    char loader[MAX_PATH + 2] = {};
    DWORD loaderLength = ::GetModuleFileNameA(nullptr, loader, MAX_PATH);
    loader[loaderLength++] = '\n';
    const HANDLE file = ::CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ::WriteFile(file, loader, loaderLength, &written, nullptr);
        ::CloseHandle(file);
    }
    return FALSE;
}
