// A program of another maker in the same Windows session, for the test of a
// real shutdown: its hidden top-level window answers that the session may
// end, and writes what the session's end sends it into the file named on its
// command line, one line each: "ready", "query LPARAM", "end WPARAM LPARAM".

#include "win32/ScopedWin32.h"

#include <windows.h>

#include <string>

namespace {

std::wstring logPath;

void Log(const std::string& line) {
    // Opened for each line, so that every line is on disk when it is read.
    const AutoCloseHandle file(::CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        Log("query " + std::to_string(static_cast<unsigned long>(lParam)));
        return TRUE;
    case WM_ENDSESSION:
        Log("end " + std::to_string(static_cast<unsigned>(wParam)) + " " +
            std::to_string(static_cast<unsigned long>(lParam)));
        if (wParam != FALSE) {
            ::DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    logPath = commandLine;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"TolvaneSessionListener";
    ::RegisterClassW(&windowClass);
    if (::CreateWindowExW(0, windowClass.lpszClassName, L"listener", WS_OVERLAPPED, 0, 0, 10, 10,
                          nullptr, nullptr, instance, nullptr) == nullptr) {
        return 1;
    }
    Log("ready");
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::DispatchMessageW(&message);
    }
    return 0;
}
