#pragma once
// The run's items in the window's system menu (Alt+Space, or a right-click on
// the caption), in this order above Close. Each item is one row of the
// table: its command, its text, how it shows as the lifecycle stands, and
// the lifecycle's event that choosing it sends. The window adds the rows
// once and sets their marks each time the menu opens; the lifecycle decides,
// and the run carries out what it says.

#include "drop_window/core/RunLifecycle.h"

#include <cstddef>
#include <optional>

// The items' commands arrive as WM_SYSCOMMAND, whose low four bits Windows
// keeps for itself: multiples of 16, below the system's own from 0xF000.
constexpr unsigned kLowPriorityCommand = 0x0010;
constexpr unsigned kPauseCommand = 0x0020;
constexpr unsigned kSleepWhenDoneCommand = 0x0030;
constexpr unsigned kShutDownWhenDoneCommand = 0x0040;

// The command of a WM_SYSCOMMAND's wParam, without Windows' four low bits.
constexpr unsigned SystemMenuCommand(unsigned long long wParam) {
    return static_cast<unsigned>(wParam & 0xFFF0u);
}

struct RunMenuMarks {
    bool Checked = false;
    bool Enabled = false;
};

struct RunMenuItem {
    unsigned Command;
    const wchar_t* Text;
    RunMenuMarks (*Marks)(const RunLifecycle& lifecycle);
    RunAction (*Choose)(RunLifecycle& lifecycle);
    // Whether the computer can sleep is asked afresh before the item is
    // chosen: the command may come from outside, greyed or not.
    bool AsksSleepState = false;
};
// In menu order.
extern const RunMenuItem kRunMenuItems[];
extern const std::size_t kRunMenuItemCount;

// How the item with `command` shows as the lifecycle stands now; unchecked
// and greyed for a command that is no item of the run's.
RunMenuMarks MarksOf(unsigned command, const RunLifecycle& lifecycle);

// Whether the lifecycle must hear if the computer can sleep before the item
// with `command` is chosen.
bool AsksSleepState(unsigned command);

// What choosing the item with `command` does; none for a command that is no
// item of the run's (the system's own, for example).
std::optional<RunAction> ChooseRunMenuItem(unsigned command, RunLifecycle& lifecycle);
