#pragma once
// SystemHolds that remember what is held, for tests of the encode run: whether
// the system is kept awake (and why) and whether a shutdown is held back, and
// every call in order ("awake REASON", "sleep", "block", "unblock").

#include "drop_window/core/SystemHolds.h"

#include <string>
#include <vector>

struct RecordingHolds : SystemHolds {
    bool Awake = false;
    bool Blocking = false;
    std::wstring Reason;
    std::vector<std::wstring> Calls;

    void KeepAwake(const std::wstring& reason) noexcept override {
        Awake = true;
        Reason = reason;
        Calls.push_back(L"awake " + reason);
    }
    void AllowSleep() noexcept override {
        Awake = false;
        Calls.push_back(L"sleep");
    }
    void BlockShutdown() noexcept override {
        Blocking = true;
        Calls.push_back(L"block");
    }
    void AllowShutdown() noexcept override {
        Blocking = false;
        Calls.push_back(L"unblock");
    }
    bool HoldsAnything() const { return Awake || Blocking; }
};
