#include "drop_window/SystemMenu.h"

bool AddRunItems(HWND window) {
    HMENU menu = ::GetSystemMenu(window, FALSE);
    if (menu == nullptr) {
        return false;
    }
    // Each goes in before Close, so they end up in their order above it.
    for (std::size_t i = 0; i < kRunMenuItemCount; ++i) {
        const RunMenuItem& item = kRunMenuItems[i];
        if (!::InsertMenuW(menu, SC_CLOSE, MF_BYCOMMAND | MF_STRING, item.Command, item.Text)) {
            return false;
        }
    }
    return ::InsertMenuW(menu, SC_CLOSE, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr) != FALSE;
}

void ShowRunItems(HMENU systemMenu, const RunLifecycle& lifecycle) {
    for (std::size_t i = 0; i < kRunMenuItemCount; ++i) {
        const unsigned command = kRunMenuItems[i].Command;
        const RunMenuMarks marks = MarksOf(command, lifecycle);
        ::CheckMenuItem(systemMenu, command,
                        MF_BYCOMMAND | (marks.Checked ? MF_CHECKED : MF_UNCHECKED));
        ::EnableMenuItem(systemMenu, command,
                         MF_BYCOMMAND | (marks.Enabled ? MF_ENABLED : MF_GRAYED));
    }
}
