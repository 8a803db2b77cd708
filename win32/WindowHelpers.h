#pragma once
// Small window chores of the Win32 shell.

#include <windows.h>

// Centres the window on the work area of the screen it is on.
void CentreOnWorkArea(HWND window);

// A regular-weight font of the face at a character height in pixels.
HFONT CreateUiFont(const wchar_t* face, int heightPixels);

// Flashes the window's taskbar button until the user comes back to it, unless
// the window is in the foreground already.
void FlashIfInBackground(HWND window);
