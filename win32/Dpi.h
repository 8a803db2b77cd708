#pragma once
// DPI of windows on every Windows version: the per-monitor functions where
// they exist, the screen's DPI elsewhere.

#include <windows.h>

int SystemDpi();
int DpiForWindow(HWND window);
// GetSystemMetrics as at the given DPI.
int SystemMetricForDpi(int index, int dpi);
// AdjustWindowRectEx at the given DPI.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);
// Gives the window a client area of exactly `width` x `height` pixels at
// `dpi`. The frame's real size may differ from the computed one (a caption
// that does not scale, a frame of another height), so it is corrected by what
// the client area actually got.
void SizeWindowForClient(HWND window, int width, int height, int dpi);
