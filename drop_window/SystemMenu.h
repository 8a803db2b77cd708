#pragma once
// The run's items in the window's system menu (core/RunMenu.h), above Close,
// then a separator.

#include "drop_window/core/RunMenu.h"

#include <windows.h>

// Adds the items to the window's system menu; true when they are there.
bool AddRunItems(HWND window);

// The items' check marks, and whether each can be chosen, as the lifecycle stands.
void ShowRunItems(HMENU systemMenu, const RunLifecycle& lifecycle);
