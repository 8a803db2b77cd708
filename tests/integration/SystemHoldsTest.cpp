// What a long encode holds of the system, for real: the power request (or,
// where Windows has none, as under Wine 8, the thread's execution state), the
// shutdown block reason, and the window's system menu with the run's items
// and its answer to the end of the session, in this process.

#include "drop_window/SystemHolds.h"
#include "drop_window/core/SystemMenuItems.h"
#include "drop_window/core/WindowText.h"
#include "drop_window/frmTolvaneDrop.h"
#include "encoder_link/EncoderLink.h"
#include "win32/PowerRequest.h"
#include "win32/ScopedWin32.h"

#include "LeakProbe.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>

namespace {

// The thread's execution state, read without changing it: a call without
// ES_CONTINUOUS leaves a continuous state as it is.
EXECUTION_STATE ExecutionState() {
    return ::SetThreadExecutionState(0);
}

TEST(PowerRequest, KeepsTheSystemAwakeUntilReleasedAndLeavesNothingBehind) {
    PowerRequest request;
    EXPECT_EQ(request.Held(), PowerRequest::Means::None);
    const PowerRequest::Means means = request.Take(L"TolvaneDrop is encoding clip one.avs");
    ASSERT_NE(means, PowerRequest::Means::None);
    if (means == PowerRequest::Means::ExecutionState) {
        // No power requests here (Wine 8 refuses them): the fallback holds.
        EXPECT_EQ(ExecutionState() & (ES_CONTINUOUS | ES_SYSTEM_REQUIRED),
                  static_cast<EXECUTION_STATE>(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
        EXPECT_EQ(ExecutionState() & ES_DISPLAY_REQUIRED, 0u) << "the display may sleep";
    }
    request.Release();
    EXPECT_EQ(request.Held(), PowerRequest::Means::None);
    if (means == PowerRequest::Means::ExecutionState) {
        EXPECT_EQ(ExecutionState() & ES_SYSTEM_REQUIRED, 0u);
    }
    request.Release(); // nothing held: nothing happens

    // Runs, pauses and resumes take and release it many times.
    const uintptr_t slot = SlotOfManyNewHandles();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(request.Take(L"again"), means);
        if (i % 2 == 0) {
            EXPECT_EQ(request.Take(L"renewed"), means); // a held request is given back first
        }
        request.Release();
    }
    {
        PowerRequest dropped; // and released at the end of its owner
        dropped.Take(L"dropped");
    }
    EXPECT_EQ(SlotOfManyNewHandles(), slot);
    if (means == PowerRequest::Means::ExecutionState) {
        EXPECT_EQ(ExecutionState() & ES_SYSTEM_REQUIRED, 0u);
    }
}

TEST(SystemHolds, TheShutdownReasonIsSetOrSkippedCleanly) {
    const ScopedWindow window(::CreateWindowExW(0, L"STATIC", L"holds", WS_OVERLAPPED, 0, 0, 10, 10,
                                                nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(window);
    Win32SystemHolds holds;
    holds.SetWindow(window.get());
    holds.BlockShutdown();
    holds.KeepAwake(L"TolvaneDrop is encoding clip one.avs");
    EXPECT_NE(holds.AwakeBy(), PowerRequest::Means::None);
    if (holds.HasShutdownReason()) {
        wchar_t reason[64] = {};
        DWORD size = 64;
        EXPECT_TRUE(::ShutdownBlockReasonQuery(window.get(), reason, &size));
        EXPECT_STREQ(reason, kShutdownBlockReason);
    } // Wine 8 refuses the reason (and has no query); the window's answer stands alone.
    holds.AllowShutdown();
    holds.AllowSleep();
    EXPECT_FALSE(holds.HasShutdownReason());
    EXPECT_EQ(holds.AwakeBy(), PowerRequest::Means::None);
    holds.AllowShutdown(); // nothing held: nothing happens
}

struct MenuItem {
    UINT Id = 0;
    std::wstring Text;
    UINT State = 0;
    bool Separator = false;
};

MenuItem ItemAt(HMENU menu, int position) {
    MenuItem item;
    wchar_t text[64] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 64;
    ::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info);
    item.Id = info.wID;
    item.Text = text;
    item.State = info.fState;
    item.Separator = (info.fType & MFT_SEPARATOR) != 0;
    return item;
}

int PositionOf(HMENU menu, UINT id) {
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        if (::GetMenuItemID(menu, i) == id) {
            return i;
        }
    }
    return -1;
}

// Another process cannot read the menu under Wine; the window's own can.
TEST(SystemMenu, HasTheRunsItemsAboveCloseWithTheirMarks) {
    EncoderLink encoder;
    frmTolvaneDrop form(encoder);
    ASSERT_TRUE(form.Create(::GetModuleHandleW(nullptr), SW_SHOWNORMAL));
    const HWND window = form.Handle();
    const HMENU menu = ::GetSystemMenu(window, FALSE);
    const int close = PositionOf(menu, SC_CLOSE);
    ASSERT_GE(close, 3);
    const MenuItem low = ItemAt(menu, close - 3);
    const MenuItem pause = ItemAt(menu, close - 2);
    EXPECT_EQ(low.Id, kLowPriorityCommand);
    EXPECT_EQ(low.Text, kLowPriorityItem);
    EXPECT_EQ(pause.Id, kPauseCommand);
    EXPECT_EQ(pause.Text, kPauseItem);
    EXPECT_TRUE(ItemAt(menu, close - 1).Separator);

    // The marks are set as the menu opens.
    const auto open = [&] {
        ::SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                       MAKELPARAM(0, TRUE));
        return std::make_pair(ItemAt(menu, close - 3).State, ItemAt(menu, close - 2).State);
    };
    auto states = open();
    EXPECT_EQ(states.first & MFS_CHECKED, 0u) << "Low priority is off at start";
    EXPECT_EQ(states.second & MFS_CHECKED, 0u);
    EXPECT_NE(states.second & MFS_GRAYED, 0u) << "Pause is only for a running encode";

    ::SendMessageW(window, WM_SYSCOMMAND, kLowPriorityCommand, 0);
    ::SendMessageW(window, WM_SYSCOMMAND, kPauseCommand, 0); // idle: nothing to pause
    states = open();
    EXPECT_NE(states.first & MFS_CHECKED, 0u);
    EXPECT_EQ(states.second & MFS_CHECKED, 0u);
    EXPECT_NE(states.second & MFS_GRAYED, 0u);
    ::SendMessageW(window, WM_SYSCOMMAND, kLowPriorityCommand, 0);
    EXPECT_EQ(open().first & MFS_CHECKED, 0u);

    // Idle, the tool never holds a shutdown back.
    EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
}

} // namespace
