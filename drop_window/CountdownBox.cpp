#include "drop_window/CountdownBox.h"

#include "drop_window/core/WindowText.h"
#include "win32/ScopedWin32.h"
#include "win32/SystemLibrary.h"

#include <commctrl.h>

#include <cwchar>

namespace {

// The first button's id; the second is the system's Cancel (IDCANCEL).
constexpr int kActNowId = 100;

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

} // namespace

CountdownBox::End CountdownBox::Show(HWND owner, WhenDone action) {
    // Under the manifest's activation context the name is comctl32 6, which
    // the window's own controls have loaded already.
    const ScopedLibrary comctl = LoadSystemLibrary(L"comctl32.dll");
    const auto taskDialog =
        LibraryFunction<TaskDialogIndirectFunction>(comctl.get(), "TaskDialogIndirect");
    if (taskDialog == nullptr) {
        return End::NotShown;
    }
    action_ = action;
    Write(kCountdownSeconds);

    const TASKDIALOG_BUTTON buttons[] = {{kActNowId, ActNowButtonText(action)}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    // Esc and the box's close are its Cancel. A key pressed by chance, or a
    // cat on the keyboard, must not put the computer off: Cancel is the default.
    config.dwFlags =
        TDF_ALLOW_DIALOG_CANCELLATION | TDF_CALLBACK_TIMER | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.nDefaultButton = IDCANCEL;
    config.pszWindowTitle = kToolTitle;
    config.pszMainIcon = TD_INFORMATION_ICON;
    config.pszContent = text_;
    config.cButtons = sizeof buttons / sizeof buttons[0];
    config.pButtons = buttons;
    config.pfCallback = &CountdownBox::OnNotification;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(this);
    int button = 0;
    const HRESULT shown = taskDialog(&config, &button, nullptr, nullptr);
    dialog_ = nullptr;
    if (FAILED(shown)) {
        return End::NotShown;
    }
    return button == kActNowId ? End::Act : End::Cancel;
}

void CountdownBox::Cancel() {
    if (dialog_ != nullptr) {
        ::SendMessageW(dialog_, TDM_CLICK_BUTTON, IDCANCEL, 0);
    }
}

void CountdownBox::Write(int secondsLeft) noexcept {
    secondsShown_ = secondsLeft;
    try {
        const std::wstring text = CountdownText(action_, secondsLeft);
        const std::size_t length = text.size() < 159 ? text.size() : 159;
        std::wmemcpy(text_, text.c_str(), length);
        text_[length] = L'\0';
    } catch (...) {
        // Out of memory: the box keeps the last second it showed.
    }
}

HRESULT CALLBACK CountdownBox::OnNotification(HWND dialog, UINT notification, WPARAM wParam, LPARAM,
                                              LONG_PTR data) {
    auto* const box = reinterpret_cast<CountdownBox*>(data);
    switch (notification) {
    case TDN_CREATED:
        box->dialog_ = dialog;
        break;
    case TDN_DESTROYED:
        box->dialog_ = nullptr;
        break;
    case TDN_TIMER: {
        // About five times a second, with the time since the box was made.
        const int secondsLeft = CountdownSecondsLeft(static_cast<uint32_t>(wParam));
        if (secondsLeft == 0) {
            ::SendMessageW(dialog, TDM_CLICK_BUTTON, kActNowId, 0);
        } else if (secondsLeft != box->secondsShown_) {
            box->Write(secondsLeft);
            // The text only gets shorter: its place needs no new layout.
            ::SendMessageW(dialog, TDM_UPDATE_ELEMENT_TEXT, TDE_CONTENT,
                           reinterpret_cast<LPARAM>(box->text_));
        }
        break;
    }
    default:
        break;
    }
    return S_OK;
}
