#pragma once
// One window-procedure thunk for the windows that an object of the program
// creates (the main window): the object behind a window is found from the
// window, every message goes to its OnMessage, and no exception crosses into
// the system's code that called it. (The progress bar is a control that the
// window creates and a ProgressBar attaches to later, and that paints itself
// while none is attached; its own procedure, in ProgressBar.cpp, lets no
// exception out either.)

#include <windows.h>

// Derived has LRESULT OnMessage(UINT, WPARAM, LPARAM) and a noexcept
// OnException(), called inside the catch block of whatever OnMessage threw.
// Its windows are created with `this` as CreateWindowEx's last argument.
template <typename Derived> class BaseWindow {
  public:
    HWND Handle() const { return hwnd_; }

  protected:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* created = static_cast<Derived*>(
                reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
            created->hwnd_ = hwnd;
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        }
        auto* self = reinterpret_cast<Derived*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self == nullptr) {
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
        }
        LRESULT result = 0;
        try {
            result = self->OnMessage(message, wParam, lParam);
        } catch (...) {
            self->OnException();
        }
        if (message == WM_NCDESTROY) {
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            self->hwnd_ = nullptr;
        }
        return result;
    }

    HWND hwnd_ = nullptr;
};
