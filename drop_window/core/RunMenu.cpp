#include "drop_window/core/RunMenu.h"

const RunMenuItem kRunMenuItems[] = {
    {kLowPriorityCommand, L"Low priority",
     [](const RunLifecycle& l) {
         return RunMenuMarks{l.LowPriority(), true};
     },
     [](RunLifecycle& l) { return l.LowPriorityToggled(); }},
    {kPauseCommand, L"Pause",
     [](const RunLifecycle& l) {
         return RunMenuMarks{l.Paused(), l.CanPause()};
     },
     [](RunLifecycle& l) { return l.PauseToggled(); }},
    {kSleepWhenDoneCommand, L"Sleep when done",
     [](const RunLifecycle& l) {
         return RunMenuMarks{l.WhenDoneChoice() == WhenDone::Sleep,
                             l.CanChooseWhenDone(WhenDone::Sleep)};
     },
     [](RunLifecycle& l) { return l.WhenDoneChosen(WhenDone::Sleep); }, true},
    {kShutDownWhenDoneCommand, L"Shut down when done",
     [](const RunLifecycle& l) {
         return RunMenuMarks{l.WhenDoneChoice() == WhenDone::ShutDown,
                             l.CanChooseWhenDone(WhenDone::ShutDown)};
     },
     [](RunLifecycle& l) { return l.WhenDoneChosen(WhenDone::ShutDown); }},
};
const std::size_t kRunMenuItemCount = sizeof kRunMenuItems / sizeof kRunMenuItems[0];

namespace {

const RunMenuItem* ItemOf(unsigned command) {
    for (const RunMenuItem& item : kRunMenuItems) {
        if (item.Command == command) {
            return &item;
        }
    }
    return nullptr;
}

} // namespace

RunMenuMarks MarksOf(unsigned command, const RunLifecycle& lifecycle) {
    const RunMenuItem* item = ItemOf(command);
    return item != nullptr ? item->Marks(lifecycle) : RunMenuMarks{};
}

bool AsksSleepState(unsigned command) {
    const RunMenuItem* item = ItemOf(command);
    return item != nullptr && item->AsksSleepState;
}

std::optional<RunAction> ChooseRunMenuItem(unsigned command, RunLifecycle& lifecycle) {
    const RunMenuItem* item = ItemOf(command);
    if (item == nullptr) {
        return std::nullopt;
    }
    return item->Choose(lifecycle);
}
