// Where Tab moves the focus, and which typed characters join the key trail.

#include "drop_window/core/Keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

UsableControls ShownInLayout(WindowLayout layout) {
    UsableControls usable{};
    for (int i = 0; i < static_cast<int>(Control::Count); ++i) {
        usable[static_cast<std::size_t>(i)] = ShownIn(static_cast<Control>(i), layout);
    }
    return usable;
}

const char* Name(std::optional<Control> control) {
    if (!control) {
        return "none";
    }
    switch (*control) {
    case Control::Opt2Pass:
        return "2-Pass";
    case Control::OptOverwrite:
        return "Overwrite";
    case Control::Drop:
        return "frame";
    case Control::Stop:
        return "Stop";
    case Control::Status:
        return "status";
    case Control::Progress:
        return "bar";
    default:
        return "?";
    }
}

// The stops of a whole round of Tab (or Shift+Tab) from `start`, e.g.
// "Overwrite 2-Pass Overwrite".
std::string Round(std::optional<Control> start, bool backward, const UsableControls& usable,
                  int presses) {
    std::string stops;
    std::optional<Control> focus = start;
    for (int i = 0; i < presses; ++i) {
        focus = NextTabStop(focus, backward, usable);
        stops += std::string(stops.empty() ? "" : " ") + Name(focus);
    }
    return stops;
}

TEST(TabOrder, CyclesThroughTheShownTabStopsBothWays) {
    const UsableControls idle = ShownInLayout(WindowLayout::Idle);
    const UsableControls busy = ShownInLayout(WindowLayout::Busy);
    EXPECT_EQ(Round(Control::Opt2Pass, false, idle, 3), "Overwrite 2-Pass Overwrite");
    EXPECT_EQ(Round(Control::Opt2Pass, true, idle, 3), "Overwrite 2-Pass Overwrite");
    EXPECT_EQ(Round(Control::Opt2Pass, false, busy, 5), "Overwrite Stop status 2-Pass Overwrite");
    EXPECT_EQ(Round(Control::Opt2Pass, true, busy, 5), "status Stop Overwrite 2-Pass status");
    // Out of the status box as from anywhere else.
    EXPECT_EQ(Round(Control::Status, false, busy, 1), "2-Pass");
    EXPECT_EQ(Round(Control::Status, true, busy, 1), "Stop");
}

TEST(TabOrder, StartsFromWhereverTheFocusIs) {
    const UsableControls busy = ShownInLayout(WindowLayout::Busy);
    // The window itself: Tab goes to the first stop, Shift+Tab to the last.
    EXPECT_EQ(Round(std::nullopt, false, busy, 1), "2-Pass");
    EXPECT_EQ(Round(std::nullopt, true, busy, 1), "status");
    // A control that is no tab stop, or just hidden: on from its place.
    EXPECT_EQ(Round(Control::Progress, false, busy, 1), "2-Pass");
    EXPECT_EQ(Round(Control::Drop, false, busy, 1), "Stop");
    EXPECT_EQ(Round(Control::Stop, false, ShownInLayout(WindowLayout::Idle), 1), "2-Pass");
    // A disabled control is passed over; a lone stop keeps the focus.
    UsableControls noStop = busy;
    noStop[static_cast<std::size_t>(Control::Stop)] = false;
    EXPECT_EQ(Round(Control::OptOverwrite, false, noStop, 1), "status");
    UsableControls lone{};
    lone[static_cast<std::size_t>(Control::OptOverwrite)] = true;
    EXPECT_EQ(Round(Control::OptOverwrite, false, lone, 2), "Overwrite Overwrite");
    EXPECT_EQ(Round(Control::Opt2Pass, true, UsableControls{}, 1), "none");
}

TEST(KeyTrailCharacters, EveryTypedCharacterButTheTab) {
    for (wchar_t c : {L'k', L'B', L'\r', L'\x1b', L'\b', L' ', L'\x03', L'\u00e9'}) {
        EXPECT_TRUE(IsTrailCharacter(c)) << static_cast<int>(c);
    }
    EXPECT_FALSE(IsTrailCharacter(L'\t'));
}

} // namespace
