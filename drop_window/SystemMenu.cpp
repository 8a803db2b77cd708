#include "drop_window/SystemMenu.h"

#include "drop_window/core/SystemMenuItems.h"

bool AddRunItems(HWND window) {
    HMENU menu = ::GetSystemMenu(window, FALSE);
    if (menu == nullptr) {
        return false;
    }
    // Each goes in before Close, so they end up in this order above it.
    return ::InsertMenuW(menu, SC_CLOSE, MF_BYCOMMAND | MF_STRING, kLowPriorityCommand,
                         kLowPriorityItem) &&
           ::InsertMenuW(menu, SC_CLOSE, MF_BYCOMMAND | MF_STRING | MF_GRAYED, kPauseCommand,
                         kPauseItem) &&
           ::InsertMenuW(menu, SC_CLOSE, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr);
}

void ShowRunItems(HMENU systemMenu, bool lowPriority, bool paused, bool canPause) {
    ::CheckMenuItem(systemMenu, kLowPriorityCommand,
                    MF_BYCOMMAND | (lowPriority ? MF_CHECKED : MF_UNCHECKED));
    ::CheckMenuItem(systemMenu, kPauseCommand, MF_BYCOMMAND | (paused ? MF_CHECKED : MF_UNCHECKED));
    ::EnableMenuItem(systemMenu, kPauseCommand, MF_BYCOMMAND | (canPause ? MF_ENABLED : MF_GRAYED));
}
