#pragma once
// DPI of windows on every Windows version: the per-monitor functions where
// they exist, the screen's DPI elsewhere.

#include <windows.h>

int SystemDpi();
int DpiForWindow(HWND window);
// AdjustWindowRectEx at the given DPI.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);
