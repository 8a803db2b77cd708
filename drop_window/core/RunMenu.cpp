#include "drop_window/core/RunMenu.h"

#include "drop_window/core/WindowText.h"

const RunMenuItem kRunMenuItems[] = {
    {kLowPriorityCommand, kLowPriorityItem},
    {kPauseCommand, kPauseItem},
    {kSleepWhenDoneCommand, kSleepWhenDoneItem},
    {kShutDownWhenDoneCommand, kShutDownWhenDoneItem},
};
const std::size_t kRunMenuItemCount = sizeof kRunMenuItems / sizeof kRunMenuItems[0];

RunMenuMarks MarksOf(unsigned command, const RunLifecycle& lifecycle) {
    switch (command) {
    case kLowPriorityCommand:
        return {lifecycle.LowPriority(), true};
    case kPauseCommand:
        return {lifecycle.Paused(), lifecycle.CanPause()};
    case kSleepWhenDoneCommand:
        return {lifecycle.WhenDoneChoice() == WhenDone::Sleep, lifecycle.CanChooseWhenDone()};
    case kShutDownWhenDoneCommand:
        return {lifecycle.WhenDoneChoice() == WhenDone::ShutDown, lifecycle.CanChooseWhenDone()};
    default:
        return {};
    }
}

std::optional<RunAction> ChooseRunMenuItem(unsigned command, RunLifecycle& lifecycle) {
    switch (command) {
    case kLowPriorityCommand:
        return lifecycle.LowPriorityToggled();
    case kPauseCommand:
        return lifecycle.PauseToggled();
    case kSleepWhenDoneCommand:
        return lifecycle.WhenDoneChosen(WhenDone::Sleep);
    case kShutDownWhenDoneCommand:
        return lifecycle.WhenDoneChosen(WhenDone::ShutDown);
    default:
        return std::nullopt;
    }
}
