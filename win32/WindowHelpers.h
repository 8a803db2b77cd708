#pragma once
// Small window chores of the Win32 shell.

#include <windows.h>

// The program's icon among the module's resources (app/TolvaneDrop.rc.in).
constexpr int kProgramIconId = 1;

// Registers a window class of the program once; true when it is registered
// (also when it already was). No background brush means the class paints
// every pixel itself. Its windows show the module's icon, kProgramIconId, at
// the sizes of the system's DPI, or Windows' generic one where the module
// has none.
bool RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                         HBRUSH background = nullptr, int extraBytes = 0);

// Keeps the focused control of a window across its deactivation, as dialogs do.
class FocusKeeper {
  public:
    // For WM_ACTIVATE; true when it gave the focus back and the message is handled.
    bool OnActivate(HWND window, WPARAM wParam);

  private:
    HWND focus_ = nullptr;
};

// Centres the window on the work area of the screen it is on.
void CentreOnWorkArea(HWND window);

// A regular-weight font of the face at a character height in pixels.
HFONT CreateUiFont(const wchar_t* face, int heightPixels);

// Flashes the window's taskbar button until the user comes back to it, unless
// the window is in the foreground already.
void FlashIfInBackground(HWND window);
