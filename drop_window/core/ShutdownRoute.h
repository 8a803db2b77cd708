#pragma once
// Which call asks for the shutdown. InitiateShutdownW refuses while other
// people are signed in to the computer (unless told to force them), where
// ExitWindowsEx would end their sessions too; so ExitWindowsEx is asked only
// where the first is missing or not implemented (as under Wine), never after
// a refusal.

#include <cstdint>

enum class ShutdownRoute {
    Asked, // the system has taken the request
    AskExitWindowsInstead,
    Refused, // the refusal goes to the user as it is
};

// The system's code for a call that it has but does not implement.
constexpr uint32_t kCallNotImplemented = 120;

// After InitiateShutdownW: `found` whether advapi32 exports it, `result` what
// it returned (an error code, 0 for success).
constexpr ShutdownRoute AfterInitiateShutdown(bool found, uint32_t result) {
    if (!found || result == kCallNotImplemented) {
        return ShutdownRoute::AskExitWindowsInstead;
    }
    return result == 0 ? ShutdownRoute::Asked : ShutdownRoute::Refused;
}
