#pragma once
// The main window's six controls: made in tab order, placed from the twip
// table with the window's font at its DPI (a control whose caption would not
// fit there is widened), and shown in the idle or the busy layout.

#include "drop_window/core/Layout.h"
#include "win32/ScopedWin32.h"

#include <windows.h>

#include <array>
#include <cstddef>

struct MainControls {
    HWND chkOpt_2Pass = nullptr;
    HWND chkOpt_Overwrite = nullptr;
    HWND fraDrop = nullptr;
    HWND cmdStop = nullptr;
    HWND txtStatus = nullptr;
    HWND picProgress = nullptr;

    // Stop sends WM_COMMAND with this id.
    static constexpr int kStopId = 100;

    void Create(HWND window, HINSTANCE instance);
    // Gives the window its client area and every control its place and font
    // for `dpi`, measuring each caption in the new font. The controls keep the
    // old font until they have the new one.
    void Lay(HWND window, int dpi);
    // Shows the layout's controls and hides the others; a hidden control
    // gives the keyboard focus to chkOpt_2Pass.
    void Show(WindowLayout layout) const;
    bool IsChecked(HWND checkBox) const;
    // The colours of a read-only control for WM_CTLCOLORSTATIC, and its
    // background brush; null for a control that keeps the system's colours.
    HBRUSH ColourOf(HWND control, HDC dc) const;
    // Tab (or Shift+Tab, `backward`) from the control that has the focus, or
    // from the window: the next shown tab stop gets the focus, as in a dialog.
    void TabFrom(HWND focus, bool backward) const;
    // The keys that the window handles before the dialog manager sees them:
    // Tab and Shift+Tab move the focus (TabFrom); Enter and Esc become
    // characters only. True when `message` was one of them.
    bool PreviewKey(MSG& message) const;

  private:
    // In the order of Control, which is also the tab order.
    std::array<HWND, static_cast<std::size_t>(Control::Count)> All() const;

    ScopedFont font_;
};
