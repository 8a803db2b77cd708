#include "win32/MessagePump.h"

#include <cmath>

double PumpClock() {
    LARGE_INTEGER frequency{};
    LARGE_INTEGER now{};
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void DispatchOne(MessageFilter& filter, MSG& message) {
    if (filter.PreTranslate(message)) {
        return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

int RunMessageLoop(MessageFilter& filter) {
    MSG message;
    for (;;) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            break;
        }
        DispatchOne(filter, message);
    }
    return static_cast<int>(message.wParam);
}

PumpEnd PumpUntil(MessageFilter& filter, double deadline, const std::function<bool()>& stop,
                  HANDLE event) {
    bool signalled = false;
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(message.wParam));
                return PumpEnd::Quit;
            }
            DispatchOne(filter, message);
        }
        if (stop()) {
            return PumpEnd::Stopped;
        }
        if (signalled) {
            return PumpEnd::Signalled;
        }
        const double left = deadline - PumpClock();
        if (left <= 0) {
            return PumpEnd::DeadlinePassed;
        }
        const auto waitMs = static_cast<DWORD>(std::ceil(left * 1000.0));
        const DWORD count = event != nullptr ? 1 : 0;
        // Wakes for a message or the event only: nothing else is waited for.
        signalled =
            ::MsgWaitForMultipleObjectsEx(count, count != 0 ? &event : nullptr, waitMs, QS_ALLINPUT,
                                          MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0 &&
            count != 0;
    }
}

PumpEnd PollTimer::Wait(MessageFilter& filter, const std::function<bool()>& stop, HANDLE event) {
    if (!waiting_) {
        waiting_ = true;
        deadline_ = PumpClock() + interval_;
    }
    const PumpEnd end = PumpUntil(filter, deadline_, stop, event);
    if (end != PumpEnd::Signalled) {
        waiting_ = false;
    }
    return end;
}
