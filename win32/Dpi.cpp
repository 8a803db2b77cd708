#include "win32/Dpi.h"

#include "win32/ScopedWin32.h"
#include "win32/SystemLibrary.h"

namespace {

template <typename Function> Function User32Function(const char* name) {
    return LibraryFunction<Function>(::GetModuleHandleW(L"user32.dll"), name);
}

} // namespace

int SystemDpi() {
    ScopedGetDC screen(nullptr);
    const int dpi = screen.get() != nullptr ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
    return dpi > 0 ? dpi : 96;
}

int DpiForWindow(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow != nullptr && window != nullptr) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi > 0) {
            return static_cast<int>(dpi);
        }
    }
    return SystemDpi();
}

int SystemMetricForDpi(int index, int dpi) {
    using MetricFunction = int(WINAPI*)(int, UINT);
    static const auto metricForDpi = User32Function<MetricFunction>("GetSystemMetricsForDpi");
    if (metricForDpi != nullptr) {
        return metricForDpi(index, static_cast<UINT>(dpi));
    }
    return ::MulDiv(::GetSystemMetrics(index), dpi, SystemDpi());
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
    using AdjustFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Function<AdjustFunction>("AdjustWindowRectExForDpi");
    if (adjustForDpi != nullptr &&
        adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        return;
    }
    ::AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

void SizeWindowForClient(HWND window, int width, int height, int dpi) {
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
    RECT frame{0, 0, width, height};
    AdjustWindowRectForDpi(frame, style, exStyle, dpi);
    int frameWidth = frame.right - frame.left;
    int frameHeight = frame.bottom - frame.top;
    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    ::SetWindowPos(window, nullptr, 0, 0, frameWidth, frameHeight, flags);
    RECT client{};
    ::GetClientRect(window, &client);
    if (client.right != width || client.bottom != height) {
        frameWidth += width - client.right;
        frameHeight += height - client.bottom;
        ::SetWindowPos(window, nullptr, 0, 0, frameWidth, frameHeight, flags);
    }
}
