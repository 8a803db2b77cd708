#pragma once
// The tests' look at what a run holds of the system, which the product never
// asks again once it has taken it.

#include "drop_window/Win32SystemHolds.h"
#include "win32/PowerRequest.h"

struct SystemHoldsAccess {
    // What keeps the system awake now.
    static PowerRequest::Means Held(const PowerRequest& request) { return request.held_; }
    static PowerRequest::Means AwakeBy(const Win32SystemHolds& holds) { return Held(holds.power_); }
    static bool HasShutdownReason(const Win32SystemHolds& holds) { return holds.shutdownReason_; }
};
