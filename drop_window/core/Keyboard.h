#pragma once
// What keys do in the main window before the focused control sees them: Tab
// and Shift+Tab move the focus round the controls that can take it, wherever
// it is; every other character typed joins the key trail.

#include "drop_window/core/Layout.h"

#include <array>
#include <cstddef>
#include <optional>

// For each control, in the order of Control: whether it is shown and enabled.
using UsableControls = std::array<bool, static_cast<std::size_t>(Control::Count)>;

// Where Tab (or Shift+Tab, `backward`) moves the focus from `focus` (none
// when the window itself has it): the next usable tab stop in tab order,
// round from the last to the first. The tab stops are the check boxes, Stop
// and the status box; the frame and the bar never take the focus. None when
// no tab stop is usable.
std::optional<Control> NextTabStop(std::optional<Control> focus, bool backward,
                                   const UsableControls& usable);

// Whether a typed character joins the key trail: all do, Enter, Esc and
// Backspace included, except the tab character, which only moves the focus.
bool IsTrailCharacter(wchar_t character);
