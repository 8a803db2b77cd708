#include "drop_window/MessagePump.h"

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

bool PumpPendingMessages(MessageFilter& filter) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        DispatchOne(filter, message);
    }
    return true;
}
