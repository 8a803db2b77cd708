#pragma once
// The run's items in the window's system menu (Alt+Space, or a right-click on
// the caption): "Low priority" and "Pause" above Close, then a separator. The
// window sets their marks each time the menu opens.

#include <windows.h>

// Adds the items to the window's system menu; true when they are there.
bool AddRunItems(HWND window);

// The items' check marks, and whether Pause can be chosen.
void ShowRunItems(HMENU systemMenu, bool lowPriority, bool paused, bool canPause);
