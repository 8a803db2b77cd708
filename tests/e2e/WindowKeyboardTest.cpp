// The real window at the keyboard alone: Tab and Shift+Tab round every
// control idle and busy, Space on the check boxes and Stop, the key trail with
// Enter, Esc and Backspace typed on each control, and copying from the status
// box.

#include "DesktopDriver.h"
#include "EncodeRuns.h"
#include "TextConversion.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t kKeysTitle[] = L"Two-thousand-zero-zero purple Pokemons!";

struct Stop {
    HWND Control;
    const char* Name;
};

std::vector<Stop> IdleStops(const ToolSession& tool) {
    return {{tool.Controls().TwoPass, "chkOpt_2Pass"},
            {tool.Controls().Overwrite, "chkOpt_Overwrite"}};
}

std::vector<Stop> BusyStops(const ToolSession& tool) {
    return {{tool.Controls().TwoPass, "chkOpt_2Pass"},
            {tool.Controls().Overwrite, "chkOpt_Overwrite"},
            {tool.Controls().Stop, "cmdStop"},
            {tool.Controls().Status, "txtStatus"}};
}

std::string NameOf(const ToolSession& tool, HWND control) {
    for (const Stop& stop : BusyStops(tool)) {
        if (stop.Control == control) {
            return stop.Name;
        }
    }
    if (control == tool.Window()) {
        return "the window";
    }
    return control == nullptr ? "nothing" : "another window";
}

::testing::AssertionResult FocusGoesTo(const ToolSession& tool, const Stop& stop) {
    if (!WaitUntil([&] { return tool.FocusedControl() == stop.Control; })) {
        return ::testing::AssertionFailure()
               << "the focus is on " << NameOf(tool, tool.FocusedControl()) << ", not on "
               << stop.Name;
    }
    return ::testing::AssertionSuccess();
}

// Presses Tab (or Shift+Tab) once and waits for the focus to reach `to`.
::testing::AssertionResult TabTo(const ToolSession& tool, const Stop& to, bool backward = false) {
    PressKey(VK_TAB,
             backward ? std::initializer_list<WORD>{VK_SHIFT} : std::initializer_list<WORD>{});
    ::testing::AssertionResult moved = FocusGoesTo(tool, to);
    if (!moved) {
        moved << " after " << (backward ? "Shift+Tab" : "Tab");
    }
    return moved;
}

// From the first stop all the way round with Tab, then back with Shift+Tab.
::testing::AssertionResult TabsRound(const ToolSession& tool, const std::vector<Stop>& stops) {
    const ::testing::AssertionResult start = FocusGoesTo(tool, stops[0]);
    if (!start) {
        return start;
    }
    for (std::size_t i = 1; i <= stops.size(); ++i) {
        const ::testing::AssertionResult moved = TabTo(tool, stops[i % stops.size()]);
        if (!moved) {
            return moved;
        }
    }
    for (std::size_t i = stops.size(); i-- > 0;) {
        const ::testing::AssertionResult moved = TabTo(tool, stops[i], true);
        if (!moved) {
            return moved;
        }
    }
    return ::testing::AssertionSuccess();
}

// Brings the window to the front and the focus onto the first stop, with
// Tab from wherever it is.
::testing::AssertionResult FocusFirst(const ToolSession& tool, const std::vector<Stop>& stops) {
    if (!BringToFront(tool.Window())) {
        return ::testing::AssertionFailure() << "the window does not come to the front";
    }
    for (std::size_t i = 0; i <= stops.size() && tool.FocusedControl() != stops[0].Control; ++i) {
        PressKey(VK_TAB);
        WaitUntil([&] { return tool.FocusedControl() != nullptr; }, kSettleMs);
        ::Sleep(100);
    }
    return FocusGoesTo(tool, stops[0]);
}

TEST(WindowKeyboardTest, TabAndShiftTabGoRoundEveryControlIdleAndBusy) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(BringToFront(tool.Window()));
    // At start the focus is on the first check box.
    EXPECT_TRUE(TabsRound(tool, IdleStops(tool)));

    ASSERT_TRUE(StartRunUntilClose(tool));
    ASSERT_TRUE(FocusFirst(tool, BusyStops(tool)));
    EXPECT_TRUE(TabsRound(tool, BusyStops(tool)));
    EXPECT_TRUE(NoBoxShows(tool));
    EXPECT_TRUE(tool.IsBusy()) << tool.VisibleControls();

    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);
    EXPECT_TRUE(StopEndsTheRun(tool, encoder));
}

TEST(WindowKeyboardTest, SpaceTicksTheCheckBoxesAndPressesStop) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    const std::vector<Stop> idle = IdleStops(tool);
    ASSERT_TRUE(FocusFirst(tool, idle));
    for (const Stop& box : idle) {
        SCOPED_TRACE(box.Name);
        ASSERT_TRUE(FocusGoesTo(tool, box));
        PressKey(VK_SPACE);
        EXPECT_TRUE(WaitUntil([&] { return tool.IsChecked(box.Control); }));
        PressKey(VK_SPACE);
        EXPECT_TRUE(WaitUntil([&] { return !tool.IsChecked(box.Control); }));
        PressKey(VK_TAB);
    }

    ASSERT_TRUE(StartRunUntilClose(tool));
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);
    const std::vector<Stop> busy = BusyStops(tool);
    ASSERT_TRUE(FocusFirst(tool, busy));
    ASSERT_TRUE(TabTo(tool, busy[1]));
    ASSERT_TRUE(TabTo(tool, busy[2]));
    PressKey(VK_SPACE);
    EXPECT_TRUE(encoder.WaitForCleanExit()) << "Space on Stop did not stop the encoder";
    EXPECT_TRUE(tool.WaitForIdle()) << tool.VisibleControls();
}

TEST(WindowKeyboardTest, TheStatusBoxIsEnteredSelectedAndCopiesButTakesNoText) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(StartRunUntilClose(tool));
    const std::vector<Stop> stops = BusyStops(tool);
    ASSERT_TRUE(FocusFirst(tool, stops));
    ASSERT_TRUE(TabTo(tool, stops[1]));
    ASSERT_TRUE(TabTo(tool, stops[2]));
    ASSERT_TRUE(TabTo(tool, stops[3]));
    const std::wstring status = tool.StatusText();
    ASSERT_NE(status, L"");

    // Tab selected the whole text; Ctrl+C copies it.
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    PressKey('C', {VK_CONTROL});
    EXPECT_TRUE(WaitUntil([] { return !ClipboardText().empty(); })) << "nothing was copied";
    EXPECT_EQ(Narrow(ClipboardText()), Narrow(status));

    // Typing, Enter and Backspace change nothing in it.
    TypeText(L"ab");
    PressKey(VK_RETURN);
    PressKey(VK_BACK);
    ASSERT_TRUE(TabTo(tool, stops[0]));
    EXPECT_EQ(Narrow(tool.StatusText()), Narrow(status));
    EXPECT_TRUE(NoBoxShows(tool));

    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);
    EXPECT_TRUE(StopEndsTheRun(tool, encoder));
}

// On each stop in turn: "kn", a key, "ob" shows nothing, because that key
// joined the trail between the letters; "kn", Tab, "ob" shows the
// dedication, because Tab only moved the focus.
void ExpectTrailOnEveryStop(const ToolSession& tool, const std::vector<Stop>& stops) {
    ASSERT_TRUE(FocusFirst(tool, stops));
    const struct {
        WORD Key;
        const char* Name;
    } keys[] = {{VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_BACK, "Backspace"}};
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const Stop& here = stops[i];
        const Stop& next = stops[(i + 1) % stops.size()];
        SCOPED_TRACE(here.Name);
        for (const auto& key : keys) {
            SCOPED_TRACE(key.Name);
            TypeText(L"kn");
            PressKey(key.Key);
            TypeText(L"ob");
            // The Tab after the keys is handled after them: had they shown a
            // box, the focus would be in the box.
            ASSERT_TRUE(TabTo(tool, next));
            ASSERT_TRUE(NoBoxShows(tool));
            ASSERT_TRUE(TabTo(tool, here, true));
        }
        TypeText(L"kn");
        PressKey(VK_TAB);
        TypeText(L"ob");
        const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId());
        ASSERT_TRUE(box) << "no dedication after kn, Tab, ob";
        EXPECT_EQ(Narrow(box.Title), Narrow(kKeysTitle));
        ASSERT_TRUE(PressBoxButton(box, IDOK));
        ASSERT_TRUE(FocusGoesTo(tool, next));
    }
}

TEST(WindowKeyboardTest, EnterEscAndBackspaceJoinTheKeyTrailOnEveryControl) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    {
        SCOPED_TRACE("idle");
        ExpectTrailOnEveryStop(tool, IdleStops(tool));
        EXPECT_TRUE(tool.IsIdle()) << tool.VisibleControls();
    }
    ASSERT_TRUE(StartRunUntilClose(tool));
    {
        SCOPED_TRACE("busy");
        ExpectTrailOnEveryStop(tool, BusyStops(tool));
        // Esc in the status box did not close the window, nor ask to.
        EXPECT_TRUE(tool.IsBusy()) << tool.VisibleControls();
    }
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);
    EXPECT_TRUE(StopEndsTheRun(tool, encoder));
}

} // namespace
