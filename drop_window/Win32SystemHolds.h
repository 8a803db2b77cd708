#pragma once
// What a run holds of the system, for real: a power request that keeps the
// system awake, and the window's shutdown block reason, which Windows shows
// when a shutdown or log-off waits for the tool. Where Windows has no such
// reason (or, as Wine, refuses it), the window's refusal of the session's end
// stands alone.

#include "drop_window/core/SystemHolds.h"
#include "win32/PowerRequest.h"

#include <windows.h>

class Win32SystemHolds final : public SystemHolds {
  public:
    Win32SystemHolds() = default;
    ~Win32SystemHolds() override;
    Win32SystemHolds(const Win32SystemHolds&) = delete;
    Win32SystemHolds& operator=(const Win32SystemHolds&) = delete;

    // The window whose shutdown block reason it sets; before any run.
    void SetWindow(HWND window) { window_ = window; }

    void KeepAwake(const std::wstring& reason) noexcept override;
    void AllowSleep() noexcept override;
    void BlockShutdown() noexcept override;
    void AllowShutdown() noexcept override;

  private:
    friend struct SystemHoldsAccess; // the tests' look at what is held

    HWND window_ = nullptr;
    PowerRequest power_;
    bool shutdownReason_ = false;
};
