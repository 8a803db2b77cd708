#pragma once
// A real top-level window on the display with the bar's picture control on it,
// and readers for the pixels of a memory context and of the screen.

#include "progress_bar/core/Fade.h"
#include "progress_bar/ProgressBar.h"
#include "win32/ScopedWin32.h"
#include "win32/WindowHelpers.h"

#include "ScopedTestOwners.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// Handles whatever the window manager and the display have sent, then returns.
inline void PumpMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Under Wine without a window manager, destroying (or moving) a shown
// top-level window waits two seconds for the X server; tests share one.
class BarTestWindow {
  public:
    // A shown top-level window whose picture control has a client area of
    // `width` x `height` pixels inside its sunken border.
    BarTestWindow(int32_t width, int32_t height) {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        RegisterProgressBarClass(instance);
        RegisterWindowClass(instance, L"BarTestFrame", ::DefWindowProcW,
                            ::GetSysColorBrush(COLOR_BTNFACE));
        frame_.reset(::CreateWindowExW(0, L"BarTestFrame", L"Bar test", WS_OVERLAPPEDWINDOW, 40, 40,
                                       480, 240, nullptr, nullptr, instance, nullptr));
        picture_ = AddPicture(20, 30, width, height);
        ::ShowWindow(frame_.get(), SW_SHOWNORMAL);
        ::UpdateWindow(frame_.get());
        PumpMessages();
    }
    ~BarTestWindow() {
        frame_.reset();
        PumpMessages();
    }
    BarTestWindow(const BarTestWindow&) = delete;
    BarTestWindow& operator=(const BarTestWindow&) = delete;

    HWND Frame() const { return frame_.get(); }
    // Another picture control at (x, y) in the frame's client area.
    HWND AddPicture(int32_t x, int32_t y, int32_t width, int32_t height) {
        const RECT outer = OuterRect(width, height);
        const HWND picture =
            ::CreateWindowExW(WS_EX_CLIENTEDGE, kProgressBarClass, L"", WS_CHILD | WS_VISIBLE, x, y,
                              outer.right - outer.left, outer.bottom - outer.top, frame_.get(),
                              nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::UpdateWindow(picture);
        return picture;
    }
    HWND Picture() const { return picture_; }

    // Gives the control a client area of `width` x `height`, as a DPI change would.
    void ResizePicture(int32_t width, int32_t height) {
        const RECT outer = OuterRect(width, height);
        ::SetWindowPos(picture_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        PumpMessages();
    }

  private:
    static RECT OuterRect(int32_t width, int32_t height) {
        RECT rect{0, 0, width, height};
        ::AdjustWindowRectEx(&rect, WS_CHILD | WS_VISIBLE, FALSE, WS_EX_CLIENTEDGE);
        return rect;
    }

    ScopedWindow frame_;
    HWND picture_ = nullptr; // a child: destroyed with the frame
};

// The first pixel of a width x height area of `dc` for which `expected(x, y)`
// differs from what GetPixel reads, as a description; empty when all match.
inline std::string FirstWrongPixel(HDC dc, int32_t width, int32_t height,
                                   const std::function<ColorValue(int32_t, int32_t)>& expected) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const COLORREF got = ::GetPixel(dc, x, y);
            const ColorValue want = expected(x, y);
            if (got != want) {
                char text[120];
                std::snprintf(text, sizeof(text), "pixel (%d, %d) is 0x%06lX, expected 0x%06lX",
                              static_cast<int>(x), static_cast<int>(y),
                              static_cast<unsigned long>(got), static_cast<unsigned long>(want));
                return text;
            }
        }
    }
    return {};
}
