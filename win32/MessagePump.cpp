#include "win32/MessagePump.h"

#include <cmath>

namespace {

double SecondsSince(const LARGE_INTEGER& start, const LARGE_INTEGER& frequency) {
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

} // namespace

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

bool PumpUntil(MessageFilter& filter, double seconds, const std::function<bool()>& stop) {
    LARGE_INTEGER frequency{};
    LARGE_INTEGER start{};
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(message.wParam));
                return false;
            }
            DispatchOne(filter, message);
        }
        if (stop()) {
            return true;
        }
        const double elapsed = SecondsSince(start, frequency);
        if (elapsed >= seconds) {
            return true;
        }
        const auto waitMs = static_cast<DWORD>(std::ceil((seconds - elapsed) * 1000.0));
        ::MsgWaitForMultipleObjectsEx(0, nullptr, waitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}
