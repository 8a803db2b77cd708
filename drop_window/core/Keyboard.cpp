#include "drop_window/core/Keyboard.h"

namespace {

bool IsTabStop(Control control) {
    switch (control) {
    case Control::Opt2Pass:
    case Control::OptOverwrite:
    case Control::Stop:
    case Control::Status:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<Control> NextTabStop(std::optional<Control> focus, bool backward,
                                   const UsableControls& usable) {
    const int count = static_cast<int>(Control::Count);
    const int step = backward ? count - 1 : 1;
    // From the window itself, Tab starts at the first control and Shift+Tab at the last.
    int index = focus ? static_cast<int>(*focus) : (backward ? 0 : count - 1);
    for (int tried = 0; tried < count; ++tried) {
        index = (index + step) % count;
        const auto control = static_cast<Control>(index);
        if (IsTabStop(control) && usable[static_cast<std::size_t>(index)]) {
            return control;
        }
    }
    return std::nullopt;
}

bool IsTrailCharacter(wchar_t character) {
    return character != L'\t';
}
