#include "win32/WindowHelpers.h"

namespace {

// The module's icon at a size of the system metrics, or null. Loaded, not
// shared: the documentation warns against LR_SHARED for sizes other than the
// standard ones, and the small icon's is 20 or 24 pixels at 125 or 150 %. A
// class keeps its icons for the process's life.
HICON ProgramIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
    return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                                           ::GetSystemMetrics(widthMetric),
                                           ::GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

} // namespace

bool RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                         HBRUSH background, int extraBytes) {
    WNDCLASSEXW windowClass{};
    if (::GetClassInfoExW(instance, name, &windowClass)) {
        return true;
    }
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = extraBytes;
    windowClass.hInstance = instance;
    windowClass.hIcon = ProgramIcon(instance, SM_CXICON, SM_CYICON);
    if (windowClass.hIcon == nullptr) {
        windowClass.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    } else {
        windowClass.hIconSm = ProgramIcon(instance, SM_CXSMICON, SM_CYSMICON);
    }
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    return ::RegisterClassExW(&windowClass) != 0;
}

bool FocusKeeper::OnActivate(HWND window, WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        focus_ = ::GetFocus();
        return false;
    }
    if (focus_ != nullptr && ::IsWindowVisible(focus_) && ::IsChild(window, focus_)) {
        ::SetFocus(focus_);
        return true;
    }
    return false;
}

void CentreOnWorkArea(HWND window) {
    RECT place{};
    ::GetWindowRect(window, &place);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    ::SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HFONT CreateUiFont(const wchar_t* face, int heightPixels) {
    return ::CreateFontW(-heightPixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_SWISS, face);
}

void FlashIfInBackground(HWND window) {
    if (::GetForegroundWindow() == window) {
        return;
    }
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = window;
    flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
    ::FlashWindowEx(&flash);
}
