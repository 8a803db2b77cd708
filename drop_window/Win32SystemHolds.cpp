#include "drop_window/Win32SystemHolds.h"

#include "drop_window/core/WindowText.h"

Win32SystemHolds::~Win32SystemHolds() {
    AllowShutdown();
    AllowSleep();
}

void Win32SystemHolds::KeepAwake(const std::wstring& reason) noexcept {
    power_.Take(reason);
}

void Win32SystemHolds::AllowSleep() noexcept {
    power_.Release();
}

void Win32SystemHolds::BlockShutdown() noexcept {
    if (!shutdownReason_ && window_ != nullptr) {
        shutdownReason_ = ::ShutdownBlockReasonCreate(window_, kShutdownBlockReason) != FALSE;
    }
}

void Win32SystemHolds::AllowShutdown() noexcept {
    if (shutdownReason_) {
        ::ShutdownBlockReasonDestroy(window_);
        shutdownReason_ = false;
    }
}
