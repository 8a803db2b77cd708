#pragma once
// Waiting on a shared, noisy machine: poll a condition until it holds or a
// generous time-out has passed. Nothing here judges how long anything took.

#include <windows.h>

// Long enough for a slow, busy machine; reached only when something is wrong.
constexpr DWORD kGenerousWaitMs = 30000;

// How long a drop that should start nothing is given to start something
// anyway: many times the tool's 100 ms start timer.
constexpr DWORD kSettleMs = 1000;

// True as soon as `condition()` holds; false if it still fails at the time-out.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = kGenerousWaitMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (::GetTickCount64() >= end) {
            return condition();
        }
        ::Sleep(15);
    }
}
