#include "win32/AnsweringMessageBox.h"

namespace {

LRESULT CALLBACK AnswerSentMessages(int code, WPARAM wParam, LPARAM lParam) {
    // Only sent messages: a posted one (a timer, a click, COM's calls) is
    // left for the box's loop, so nothing runs earlier than it would there.
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

int AnsweringMessageBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT type) {
    // Called for each window made and each step of the box's set-up.
    const HHOOK hook =
        ::SetWindowsHookExW(WH_CBT, AnswerSentMessages, nullptr, ::GetCurrentThreadId());
    const int answer = ::MessageBoxW(owner, text, title, type);
    if (hook != nullptr) {
        ::UnhookWindowsHookEx(hook);
    }
    return answer;
}
