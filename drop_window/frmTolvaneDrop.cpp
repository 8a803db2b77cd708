#include "drop_window/frmTolvaneDrop.h"

#include "drop_window/SystemMenu.h"
#include "drop_window/WindowTimers.h"
#include "drop_window/core/Keyboard.h"
#include "drop_window/core/WindowText.h"
#include "win32/AnsiConversion.h"
#include "win32/Dpi.h"
#include "win32/OleLibrary.h"
#include "win32/SystemQueries.h"
#include "win32/WindowHelpers.h"

#include <cwchar>
#include <new>
#include <utility>

const wchar_t kMainWindowClass[] = L"TolvaneDropWindow";

namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

} // namespace

frmTolvaneDrop::frmTolvaneDrop(EncoderPort& encoder, std::function<std::wstring()> decimalSeparator,
                               TaskbarListSource taskbarList)
    : display_(std::move(taskbarList)), decimalSeparator_(std::move(decimalSeparator)),
      run_(*this, encoder, lifecycle_, decimalSeparator_(), holds_, power_),
      dropTarget_([this](POINT point) { return DropAcceptedAt(point); },
                  [this](const std::vector<std::wstring>& files) {
                      run_.Drop(files, controls_.IsChecked(controls_.chkOpt_2Pass),
                                controls_.IsChecked(controls_.chkOpt_Overwrite));
                  },
                  [this] { OnException(); }) {}

frmTolvaneDrop::~frmTolvaneDrop() {
    if (hwnd_ != nullptr) {
        ::DestroyWindow(hwnd_);
    }
}

bool frmTolvaneDrop::Create(HINSTANCE instance, int showCommand) {
    RegisterProgressBarClass(instance);
    RegisterWindowClass(instance, kMainWindowClass, &BaseWindow::WindowProc,
                        reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));

    const VersionNumbers version = ResourceVersion();
    const std::wstring caption = CaptionText(version.Major, version.Minor, version.Revision);
    run_.SetExePath(EncoderPathFor(FolderOfPath(ModulePath())));

    hwnd_ = ::CreateWindowExW(0, kMainWindowClass, caption.c_str(), kWindowStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, this);
    if (hwnd_ == nullptr) {
        return false;
    }
    // Before the window is shown, which makes its taskbar button.
    AllowTaskbarButtonCreated(hwnd_);
    holds_.SetWindow(hwnd_);
    AddRunItems(hwnd_);
    controls_.Create(hwnd_, instance);
    ApplyLayout(DpiForWindow(hwnd_));
    CentreOnWorkArea(hwnd_);
    ShowIdle();
    ::ShowWindow(hwnd_, showCommand);
    ::UpdateWindow(hwnd_);
    ::SetFocus(controls_.chkOpt_2Pass);
    return true;
}

void frmTolvaneDrop::AcceptDrops() {
    if (!dropRegistered_) {
        dropRegistered_ = Ole::RegisterDragDrop(hwnd_, &dropTarget_) == S_OK;
    }
}

void frmTolvaneDrop::ApplyLayout(int dpi) {
    controls_.Lay(hwnd_, dpi);
    display_.SetUp(controls_.txtStatus, controls_.picProgress);
}

LRESULT frmTolvaneDrop::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TaskbarButtonCreatedMessage()) {
        display_.ConnectTaskbar(hwnd_);
        return 0;
    }
    switch (message) {
    case WM_TIMER:
        if (wParam == tmrStartEncode) {
            run_.Carry(lifecycle_.StartTimerFired());
            return 0;
        }
        if (wParam == kDrainPipeTimer) {
            run_.DrainPipe();
            return 0;
        }
        if (wParam == kSessionQueryTimer) {
            ::KillTimer(hwnd_, kSessionQueryTimer);
            run_.Carry(lifecycle_.SessionQueryTimedOut());
            return 0;
        }
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == MainControls::kStopId && HIWORD(wParam) == BN_CLICKED) {
            run_.Carry(lifecycle_.Stop());
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
        if (const HBRUSH brush =
                controls_.ColourOf(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam))) {
            return reinterpret_cast<LRESULT>(brush);
        }
        break;
    case WM_ACTIVATE:
        if (focusKeeper_.OnActivate(hwnd_, wParam)) {
            return 0;
        }
        break;
    case WM_SETTINGCHANGE:
        // A change of the regional format: the encoder writes its numbers
        // with the new separator from now on, and the texts show it.
        if (lParam != 0 && std::wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"intl") == 0) {
            run_.SetDecimalSeparator(decimalSeparator_());
        }
        break;
    case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        ApplyLayout(HIWORD(wParam));
        ::SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SYSCOMMAND: {
        const unsigned command = SystemMenuCommand(wParam);
        if (AsksSleepState(command)) {
            lifecycle_.SetSleepAvailable(power_.CanSleep());
        }
        if (const auto action = ChooseRunMenuItem(command, lifecycle_)) {
            run_.Carry(*action);
            return 0;
        }
        break;
    }
    case WM_INITMENUPOPUP:
        if (HIWORD(lParam) != FALSE) { // the system menu
            lifecycle_.SetSleepAvailable(power_.CanSleep());
            ShowRunItems(reinterpret_cast<HMENU>(wParam), lifecycle_);
        }
        break;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
        // The system's loop of the menu, or of a move by the caption, runs no
        // poll but dispatches the window's timers: the output is kept there.
        run_.ModalLoopEntered();
        return 0;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
        run_.ModalLoopLeft();
        return 0;
    case WM_CLOSE:
        run_.Carry(lifecycle_.CloseRequested());
        return 0;
    case WM_QUERYENDSESSION:
        // Windows asks the encoder's hidden window too, and ends a program
        // that does not answer in time: a paused encoder is resumed first.
        run_.Carry(lifecycle_.SessionQueried());
        // No box here: Windows waits for the answer. It shows the shutdown
        // block reason instead, while a run holds one.
        return lifecycle_.AllowsSessionEnd((lParam & ENDSESSION_CRITICAL) != 0) ? TRUE : FALSE;
    case WM_ENDSESSION:
        run_.Carry(wParam != FALSE ? lifecycle_.SessionEnding() : lifecycle_.SessionEndCancelled());
        return 0;
    case WM_DESTROY:
        // In the middle of a run (the session ends, or the encoder is left
        // running) everything goes now, not once the run's loop unwinds.
        run_.EndRun();
        if (dropRegistered_) {
            Ole::RevokeDragDrop(hwnd_);
            dropRegistered_ = false;
        }
        ::KillTimer(hwnd_, tmrStartEncode);
        ::KillTimer(hwnd_, kSessionQueryTimer);
        ::KillTimer(hwnd_, kDrainPipeTimer);
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

bool frmTolvaneDrop::PreTranslate(MSG& message) {
    if (hwnd_ == nullptr || (message.hwnd != hwnd_ && !::IsChild(hwnd_, message.hwnd))) {
        return false;
    }
    if (controls_.PreviewKey(message)) {
        return true;
    }
    if (message.message == WM_CHAR && IsTrailCharacter(static_cast<wchar_t>(message.wParam))) {
        // The pump calls this outside the window procedure and its boundary.
        try {
            OnKeyPress(static_cast<wchar_t>(message.wParam));
        } catch (...) {
            OnException();
        }
    }
    return ::IsDialogMessageW(hwnd_, &message) != FALSE;
}

bool frmTolvaneDrop::DropAcceptedAt(POINT screenPoint) const {
    if (!lifecycle_.AcceptsDrop() || !::IsWindowVisible(controls_.fraDrop)) {
        return false;
    }
    RECT frame{};
    ::GetWindowRect(controls_.fraDrop, &frame);
    return ::PtInRect(&frame, screenPoint) != FALSE;
}

void frmTolvaneDrop::OnKeyPress(wchar_t character) {
    bool matched = false;
    for (char code : AnsiBytesOf(character)) {
        matched = keyTrail_.Add(code);
    }
    if (matched) {
        const HiddenMessage hidden = DecodeHiddenMessage();
        run_.ShowNotice(FromAnsi(hidden.Text).c_str(), FromAnsi(hidden.Title).c_str());
    }
}

void frmTolvaneDrop::OnException() noexcept {
    bool outOfMemory = false;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    } catch (...) {
    }
    try {
        // The texts are constants: memory may have run out.
        run_.ShowFault(outOfMemory ? kOutOfMemoryAtBoundaryText : kFailedAtBoundaryText);
    } catch (...) {
        // What the box led to failed as well; the window carries on.
    }
}
