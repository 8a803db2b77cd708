#include "drop_window/MainControls.h"

#include "drop_window/core/Keyboard.h"
#include "drop_window/core/WindowText.h"
#include "progress_bar/ProgressBar.h"
#include "win32/Dpi.h"
#include "win32/WindowHelpers.h"

#include <optional>
#include <string>
#include <utility>

namespace {

// The width the caption of `control` needs in `font` at `dpi`: its text, and
// for a check box the glyph and the gap before the text, for the frame the
// edge and gap on either side, for a button its edges. 0 for no caption.
int32_t CaptionWidth(Control kind, HWND control, HFONT font, int dpi) {
    const int length = ::GetWindowTextLengthW(control);
    if (length == 0 || kind == Control::Status || kind == Control::Progress) {
        return 0;
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(control, &text[0], length + 1)));
    const ScopedGetDC dc(control);
    const ScopedSelectObject selected(dc.get(), font);
    SIZE extent{};
    TEXTMETRICW metrics{};
    ::GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent);
    ::GetTextMetricsW(dc.get(), &metrics);
    const int gap = metrics.tmAveCharWidth / 2 + 1; // and a pixel for the focus rectangle
    switch (kind) {
    case Control::Opt2Pass:
    case Control::OptOverwrite:
        return SystemMetricForDpi(SM_CXMENUCHECK, dpi) + gap + extent.cx + 1;
    case Control::Drop:
        return extent.cx + 2 * (metrics.tmAveCharWidth + gap);
    default:
        return extent.cx + 2 * (SystemMetricForDpi(SM_CXEDGE, dpi) + gap);
    }
}

} // namespace

void MainControls::Create(HWND window, HINSTANCE instance) {
    auto make = [&](const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle,
                    int id) {
        return ::CreateWindowExW(exStyle, className, text, WS_CHILD | style, 0, 0, 0, 0, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                                 nullptr);
    };
    // Creation order is the tab order.
    chkOpt_2Pass = make(L"BUTTON", kTwoPassCaption,
                        WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 0);
    chkOpt_Overwrite = make(L"BUTTON", kOverwriteCaption,
                            WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 0);
    fraDrop = make(L"BUTTON", kDropCaption, WS_VISIBLE | BS_GROUPBOX, 0, 0);
    cmdStop = make(L"BUTTON", kStopCaption, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, kStopId);
    txtStatus = make(L"EDIT", L"", WS_TABSTOP | WS_GROUP | ES_MULTILINE | ES_CENTER | ES_READONLY,
                     WS_EX_CLIENTEDGE, 0);
    // The bar draws no text: its caption is its name for assistive technology.
    picProgress = make(kProgressBarClass, kBarName, 0, WS_EX_CLIENTEDGE, 0);
}

std::array<HWND, static_cast<std::size_t>(Control::Count)> MainControls::All() const {
    return {chkOpt_2Pass, chkOpt_Overwrite, fraDrop, cmdStop, txtStatus, picProgress};
}

void MainControls::Lay(HWND window, int dpi) {
    ScopedFont font(CreateUiFont(L"Tahoma", FontHeightPixels(dpi)));
    SizeWindowForClient(window, TwipsToPixels(kClientTwips.Width, dpi),
                        TwipsToPixels(kClientTwips.Height, dpi), dpi);
    const auto controls = All();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto kind = static_cast<Control>(i);
        const PixelRect place =
            FittedControlRect(kind, dpi, CaptionWidth(kind, controls[i], font.get(), dpi));
        ::SetWindowPos(controls[i], nullptr, place.Left, place.Top, place.Width, place.Height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(controls[i], WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    }
    font_ = std::move(font);
}

void MainControls::Show(WindowLayout layout) const {
    const HWND focus = ::GetFocus();
    const auto controls = All();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        ::ShowWindow(controls[i], ShownIn(static_cast<Control>(i), layout) ? SW_SHOW : SW_HIDE);
    }
    if (focus != nullptr && ::GetParent(focus) == ::GetParent(chkOpt_2Pass) &&
        !::IsWindowVisible(focus)) {
        ::SetFocus(chkOpt_2Pass);
    }
}

HBRUSH MainControls::ColourOf(HWND control, HDC dc) const {
    if (control != txtStatus) {
        return nullptr;
    }
    // The read-only status box keeps the white of a text box.
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    return ::GetSysColorBrush(COLOR_WINDOW);
}

bool MainControls::IsChecked(HWND checkBox) const {
    return ::SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainControls::TabFrom(HWND focus, bool backward) const {
    const auto controls = All();
    UsableControls usable{};
    std::optional<Control> from;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        usable[i] = ::IsWindowVisible(controls[i]) && ::IsWindowEnabled(controls[i]);
        if (controls[i] == focus) {
            from = static_cast<Control>(i);
        }
    }
    const std::optional<Control> to = NextTabStop(from, backward, usable);
    if (!to) {
        return;
    }
    const HWND next = controls[static_cast<std::size_t>(*to)];
    // As the dialog manager does: focus rectangles show from the first Tab
    // on, and a text box is entered with its whole text selected.
    ::SendMessageW(::GetParent(next), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    if ((::SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) {
        ::SendMessageW(next, EM_SETSEL, 0, -1);
    }
    ::SetFocus(next);
}

bool MainControls::PreviewKey(MSG& message) const {
    if (message.message != WM_KEYDOWN) {
        return false;
    }
    switch (message.wParam) {
    case VK_TAB:
        // Not left to the dialog manager: it hands Tab to the status box,
        // which asks for every key, and the focus would stay there.
        TabFrom(::GetFocus(), ::GetKeyState(VK_SHIFT) < 0);
        return true;
    case VK_RETURN:
    case VK_ESCAPE:
        // Only characters here, for the key trail on every control: the
        // window has no default or cancel button, and the dialog manager
        // would swallow them (and the status box take Esc as "close").
        ::TranslateMessage(&message);
        return true;
    default:
        return false;
    }
}
