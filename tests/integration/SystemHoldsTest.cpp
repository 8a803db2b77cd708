// What a long encode holds of the system, for real: the power request (or,
// where Windows has none, as under Wine 8, the thread's execution state), the
// shutdown block reason (both also through their calls, recorded in the
// system libraries, since Wine 8 refuses them), and the window's system menu with the run's items
// and its answer to the end of the session, in this process; last, runs of
// the window against the stand-in beside this test (as tolvane.exe), whose
// menu another process could not read under Wine: Pause through the session's
// end, and the check marks of a power choice through its run.

#include "drop_window/Win32PowerActions.h"
#include "drop_window/Win32SystemHolds.h"
#include "drop_window/core/RunMenu.h"
#include "drop_window/frmTolvaneDrop.h"
#include "encoder_link/EncoderLink.h"
#include "win32/PowerRequest.h"
#include "win32/ScopedWin32.h"
#include "win32/SystemLibrary.h"

#include "FileContent.h"
#include "LeakProbe.h"
#include "OneFileData.h"
#include "RedirectedFunction.h"
#include "ScopedTestOwners.h"
#include "SystemHoldsAccess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>
#include <tlhelp32.h>

#include <cwchar>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using modTolvaneDrop::EncoderLink;

namespace {

// The thread's execution state, read without changing it: a call without
// ES_CONTINUOUS leaves a continuous state as it is.
EXECUTION_STATE ExecutionState() {
    return ::SetThreadExecutionState(0);
}

TEST(PowerRequest, KeepsTheSystemAwakeUntilReleasedAndLeavesNothingBehind) {
    PowerRequest request;
    EXPECT_EQ(SystemHoldsAccess::Held(request), PowerRequest::Means::None);
    const PowerRequest::Means means = request.Take(L"TolvaneDrop is encoding clip one.avs");
    ASSERT_NE(means, PowerRequest::Means::None);
    if (means == PowerRequest::Means::ExecutionState) {
        // No power requests here (Wine 8 refuses them): the fallback holds.
        EXPECT_EQ(ExecutionState() & (ES_CONTINUOUS | ES_SYSTEM_REQUIRED),
                  static_cast<EXECUTION_STATE>(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
        EXPECT_EQ(ExecutionState() & ES_DISPLAY_REQUIRED, 0u) << "the display may sleep";
    }
    request.Release();
    EXPECT_EQ(SystemHoldsAccess::Held(request), PowerRequest::Means::None);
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
    EXPECT_NE(SystemHoldsAccess::AwakeBy(holds), PowerRequest::Means::None);
    if (SystemHoldsAccess::HasShutdownReason(holds)) {
        wchar_t reason[64] = {};
        DWORD size = 64;
        EXPECT_TRUE(::ShutdownBlockReasonQuery(window.get(), reason, &size));
        EXPECT_STREQ(reason, L"An encode is running.");
    } // Wine 8 refuses the reason (and has no query); the window's answer stands alone.
    holds.AllowShutdown();
    holds.AllowSleep();
    EXPECT_FALSE(SystemHoldsAccess::HasShutdownReason(holds));
    EXPECT_EQ(SystemHoldsAccess::AwakeBy(holds), PowerRequest::Means::None);
    holds.AllowShutdown(); // nothing held: nothing happens
}

// "Sleep when done" is offered where the computer has one of the sleep states
// S1-S3 that SetSuspendState enters; hibernation (S4) and soft off (S5) do
// not count. Wine reports S1, S4 and S5 and no S3: a test of S3 alone, the
// usual meaning of sleep, would grey the item there.
TEST(PowerActions, SleepIsOfferedWhereTheComputerHasASleepState) {
    const ScopedLibrary powrprof = LoadSystemLibrary(L"powrprof.dll");
    using GetPwrCapabilitiesFunction = BOOLEAN(WINAPI*)(PSYSTEM_POWER_CAPABILITIES);
    const auto getPwrCapabilities =
        LibraryFunction<GetPwrCapabilitiesFunction>(powrprof.get(), "GetPwrCapabilities");
    ASSERT_NE(getPwrCapabilities, nullptr);
    SYSTEM_POWER_CAPABILITIES capabilities{};
    ASSERT_TRUE(getPwrCapabilities(&capabilities));
    const bool sleepState = capabilities.SystemS1 || capabilities.SystemS2 || capabilities.SystemS3;
    EXPECT_EQ(Win32PowerActions().CanSleep(), sleepState)
        << "S1 " << int{capabilities.SystemS1} << ", S2 " << int{capabilities.SystemS2} << ", S3 "
        << int{capabilities.SystemS3};
}

// What the power request asks of kernel32, recorded there: Wine 8 refuses
// power requests, so only the calls show the program's way on Windows 7 and
// later. A request is an event here, a handle to be closed as a request is.
struct PowerCalls {
    std::vector<std::wstring> Reasons; // of each request made
    std::vector<HANDLE> Made;
    std::vector<std::pair<HANDLE, POWER_REQUEST_TYPE>> Set;
    std::vector<std::pair<HANDLE, POWER_REQUEST_TYPE>> Cleared;
    bool RefuseSet = false;
};
PowerCalls powerCalls;
HANDLE WINAPI RecordPowerCreateRequest(REASON_CONTEXT* context) {
    const bool simple = context != nullptr && context->Version == POWER_REQUEST_CONTEXT_VERSION &&
                        context->Flags == POWER_REQUEST_CONTEXT_SIMPLE_STRING &&
                        context->Reason.SimpleReasonString != nullptr;
    powerCalls.Reasons.push_back(simple ? context->Reason.SimpleReasonString
                                        : L"(no simple reason)");
    powerCalls.Made.push_back(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return powerCalls.Made.back();
}
BOOL WINAPI RecordPowerSetRequest(HANDLE request, POWER_REQUEST_TYPE type) {
    powerCalls.Set.emplace_back(request, type);
    return powerCalls.RefuseSet ? FALSE : TRUE;
}
BOOL WINAPI RecordPowerClearRequest(HANDLE request, POWER_REQUEST_TYPE type) {
    powerCalls.Cleared.emplace_back(request, type);
    return TRUE;
}

bool IsOpen(HANDLE handle) {
    DWORD flags = 0;
    return ::GetHandleInformation(handle, &flags) != FALSE;
}

TEST(PowerRequest, AsksForTheSystemNotTheDisplayWithItsReasonAndClearsWhatItSet) {
    powerCalls = PowerCalls{};
    const RedirectedFunction create(L"kernel32.dll", "PowerCreateRequest",
                                    &RecordPowerCreateRequest);
    const RedirectedFunction set(L"kernel32.dll", "PowerSetRequest", &RecordPowerSetRequest);
    const RedirectedFunction clear(L"kernel32.dll", "PowerClearRequest", &RecordPowerClearRequest);
    ASSERT_TRUE(create.Redirected() && set.Redirected() && clear.Redirected());
    using Requests = std::vector<std::pair<HANDLE, POWER_REQUEST_TYPE>>;
    // The system-required request of the i-th made.
    const auto systemRequired = [](size_t i) {
        return std::make_pair(powerCalls.Made[i], PowerRequestSystemRequired);
    };
    const uintptr_t slot = SlotOfManyNewHandles();
    {
        PowerRequest request;
        EXPECT_EQ(request.Take(L"TolvaneDrop is encoding clip one.avs"),
                  PowerRequest::Means::PowerRequest);
        ASSERT_EQ(powerCalls.Made.size(), 1u);
        EXPECT_EQ(powerCalls.Reasons[0], L"TolvaneDrop is encoding clip one.avs");
        EXPECT_EQ(powerCalls.Set, Requests{systemRequired(0)});
        EXPECT_EQ(ExecutionState() & ES_SYSTEM_REQUIRED, 0u) << "the thread's state was set too";

        // A held request is given back before the next is made.
        EXPECT_EQ(request.Take(L"renewed"), PowerRequest::Means::PowerRequest);
        ASSERT_EQ(powerCalls.Made.size(), 2u);
        EXPECT_EQ(powerCalls.Reasons[1], L"renewed");
        EXPECT_EQ(powerCalls.Cleared, Requests{systemRequired(0)});
        request.Release();
        EXPECT_EQ(powerCalls.Cleared, (Requests{systemRequired(0), systemRequired(1)}));
        EXPECT_FALSE(IsOpen(powerCalls.Made[1])) << "the request was not closed";
        request.Release(); // nothing held: nothing happens
        EXPECT_EQ(powerCalls.Cleared.size(), 2u);

        // A request that cannot be set is closed, and the thread's state holds
        // the system instead; nothing is cleared that was never set.
        powerCalls.RefuseSet = true;
        EXPECT_EQ(request.Take(L"refused"), PowerRequest::Means::ExecutionState);
        ASSERT_EQ(powerCalls.Made.size(), 3u);
        EXPECT_FALSE(IsOpen(powerCalls.Made[2]));
        EXPECT_EQ(ExecutionState() & (ES_CONTINUOUS | ES_SYSTEM_REQUIRED),
                  static_cast<EXECUTION_STATE>(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
        request.Release();
        EXPECT_EQ(ExecutionState() & ES_SYSTEM_REQUIRED, 0u);
        EXPECT_EQ(powerCalls.Cleared.size(), 2u);
        powerCalls.RefuseSet = false;

        EXPECT_EQ(request.Take(L"let go with its owner"), PowerRequest::Means::PowerRequest);
    }
    ASSERT_EQ(powerCalls.Made.size(), 4u);
    EXPECT_EQ(powerCalls.Set, (Requests{systemRequired(0), systemRequired(1), systemRequired(2),
                                        systemRequired(3)}));
    EXPECT_EQ(powerCalls.Cleared,
              (Requests{systemRequired(0), systemRequired(1), systemRequired(3)}));
    EXPECT_EQ(SlotOfManyNewHandles(), slot) << "a request was left open";
}

// The shutdown block reason as user32 is asked for it: Wine 8 refuses it and
// has no query, so only the calls show what Windows would show.
struct ReasonCalls {
    std::vector<std::pair<HWND, std::wstring>> Created;
    std::vector<HWND> Destroyed;
    bool Refuse = false;
};
ReasonCalls reasonCalls;
BOOL WINAPI RecordReasonCreate(HWND window, LPCWSTR reason) {
    reasonCalls.Created.emplace_back(window, reason != nullptr ? reason : L"(none)");
    return reasonCalls.Refuse ? FALSE : TRUE;
}
BOOL WINAPI RecordReasonDestroy(HWND window) {
    reasonCalls.Destroyed.push_back(window);
    return TRUE;
}

TEST(SystemHolds, TheShutdownReasonNamesTheEncodeOnTheWindowAndGoesWithIt) {
    const ScopedWindow window(::CreateWindowExW(0, L"STATIC", L"holds", WS_OVERLAPPED, 0, 0, 10, 10,
                                                nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(window);
    reasonCalls = ReasonCalls{};
    const RedirectedFunction create(L"user32.dll", "ShutdownBlockReasonCreate",
                                    &RecordReasonCreate);
    const RedirectedFunction destroy(L"user32.dll", "ShutdownBlockReasonDestroy",
                                     &RecordReasonDestroy);
    ASSERT_TRUE(create.Redirected() && destroy.Redirected());
    using Reason = std::pair<HWND, std::wstring>;
    {
        Win32SystemHolds holds;
        holds.BlockShutdown(); // no window yet: nothing to set it on
        EXPECT_TRUE(reasonCalls.Created.empty());
        holds.SetWindow(window.get());
        holds.BlockShutdown();
        holds.BlockShutdown(); // set already
        EXPECT_EQ(reasonCalls.Created,
                  (std::vector<Reason>{{window.get(), L"An encode is running."}}));
        EXPECT_TRUE(SystemHoldsAccess::HasShutdownReason(holds));
        holds.AllowShutdown();
        holds.AllowShutdown(); // nothing held: nothing happens
        EXPECT_EQ(reasonCalls.Destroyed, (std::vector<HWND>{window.get()}));
        EXPECT_FALSE(SystemHoldsAccess::HasShutdownReason(holds));

        // A refused reason is not destroyed.
        reasonCalls.Refuse = true;
        holds.BlockShutdown();
        EXPECT_FALSE(SystemHoldsAccess::HasShutdownReason(holds));
        holds.AllowShutdown();
        EXPECT_EQ(reasonCalls.Destroyed.size(), 1u);
        reasonCalls.Refuse = false;

        holds.BlockShutdown(); // and one held goes with the holds
    }
    EXPECT_EQ(reasonCalls.Created.size(), 3u);
    EXPECT_EQ(reasonCalls.Destroyed, (std::vector<HWND>{window.get(), window.get()}));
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
    // Where Close stands depends on the system's own items above it (Wine's
    // and Windows' differ); the five above it are the run's, checked exactly.
    ASSERT_GE(close, 5);
    const MenuItem low = ItemAt(menu, close - 5);
    const MenuItem pause = ItemAt(menu, close - 4);
    const MenuItem sleep = ItemAt(menu, close - 3);
    const MenuItem shutDown = ItemAt(menu, close - 2);
    EXPECT_EQ(low.Id, kLowPriorityCommand);
    EXPECT_EQ(low.Text, L"Low priority");
    EXPECT_EQ(pause.Id, kPauseCommand);
    EXPECT_EQ(pause.Text, L"Pause");
    // Directly below Pause, in this order.
    EXPECT_EQ(sleep.Id, kSleepWhenDoneCommand);
    EXPECT_EQ(sleep.Text, L"Sleep when done");
    EXPECT_EQ(shutDown.Id, kShutDownWhenDoneCommand);
    EXPECT_EQ(shutDown.Text, L"Shut down when done");
    EXPECT_TRUE(ItemAt(menu, close - 1).Separator);

    // The marks are set as the menu opens: the states of Low priority, Pause,
    // Sleep when done and Shut down when done.
    const auto open = [&] {
        ::SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                       MAKELPARAM(0, TRUE));
        std::vector<UINT> states;
        for (int position = close - 5; position < close - 1; ++position) {
            states.push_back(ItemAt(menu, position).State);
        }
        return states;
    };
    auto states = open();
    EXPECT_EQ(states[0] & MFS_CHECKED, 0u) << "Low priority is off at start";
    EXPECT_EQ(states[1] & MFS_CHECKED, 0u);
    EXPECT_NE(states[1] & MFS_GRAYED, 0u) << "Pause is only for a running encode";
    for (const int power : {2, 3}) {
        EXPECT_EQ(states[power] & (MFS_CHECKED | MFS_GRAYED), 0u) << "off at start, offered idle";
    }

    ::SendMessageW(window, WM_SYSCOMMAND, kLowPriorityCommand, 0);
    ::SendMessageW(window, WM_SYSCOMMAND, kPauseCommand, 0); // idle: nothing to pause
    states = open();
    EXPECT_NE(states[0] & MFS_CHECKED, 0u);
    EXPECT_EQ(states[1] & MFS_CHECKED, 0u);
    EXPECT_NE(states[1] & MFS_GRAYED, 0u);
    ::SendMessageW(window, WM_SYSCOMMAND, kLowPriorityCommand, 0);
    EXPECT_EQ(open()[0] & MFS_CHECKED, 0u);

    // At most one of the two is checked; choosing the checked one unchecks it.
    const auto checks = [&] {
        states = open();
        return std::make_pair((states[2] & MFS_CHECKED) != 0, (states[3] & MFS_CHECKED) != 0);
    };
    ::SendMessageW(window, WM_SYSCOMMAND, kSleepWhenDoneCommand, 0);
    EXPECT_EQ(checks(), std::make_pair(true, false));
    ::SendMessageW(window, WM_SYSCOMMAND, kShutDownWhenDoneCommand, 0);
    EXPECT_EQ(checks(), std::make_pair(false, true));
    ::SendMessageW(window, WM_SYSCOMMAND, kShutDownWhenDoneCommand, 0);
    EXPECT_EQ(checks(), std::make_pair(false, false));
    EXPECT_EQ(open()[0] & MFS_CHECKED, 0u) << "Low priority stays as it was";

    // Idle, the tool never holds a shutdown back.
    EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
}

std::wstring OwnFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\'));
}

// A file of the given bytes in this test's folder, for the stand-in to play.
std::wstring Script(const wchar_t* name, const std::string& script) {
    const std::wstring path = OwnFolder() + L"\\" + name;
    EXPECT_TRUE(WriteWholeFile(path, script));
    return path;
}

// Drops the file on the window's frame through the drop target that the
// window registered with OLE (the system keeps it in this window property).
bool DropOn(HWND window, const std::wstring& path) {
    auto* target = static_cast<IDropTarget*>(::GetPropW(window, L"OleDropTargetInterface"));
    const HWND frame = ::FindWindowExW(window, nullptr, L"BUTTON", L"Drop .avs source file here:");
    if (target == nullptr || frame == nullptr) {
        return false;
    }
    RECT box{};
    ::GetWindowRect(frame, &box);
    const POINTL centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    OneFileData data(path);
    DWORD effect = DROPEFFECT_COPY;
    return target->DragEnter(&data, MK_LBUTTON, centre, &effect) == S_OK &&
           target->Drop(&data, 0, centre, &effect) == S_OK && effect == DROPEFFECT_COPY;
}

std::wstring StatusText(HWND window) {
    wchar_t text[256] = {};
    ::GetWindowTextW(::FindWindowExW(window, nullptr, L"EDIT", nullptr), text, 256);
    return text;
}

// The encoder that this process started and that still runs.
DWORD OurEncoder() {
    const AutoCloseHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID == ::GetCurrentProcessId() &&
            ::lstrcmpiW(entry.szExeFile, L"tolvane.exe") == 0) {
            return entry.th32ProcessID;
        }
    }
    return 0;
}

// What the window does inside its answer to WM_ENDSESSION is all that it can
// count on: Windows may end the process as soon as the answer is given. The
// window procedure is wrapped, so this runs right after that answer.
struct AfterSessionEnd {
    static WNDPROC Original;
    static std::function<void()> Check;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        const LRESULT result = ::CallWindowProcW(Original, window, message, wParam, lParam);
        if (message == WM_ENDSESSION && wParam != FALSE && Check) {
            Check();
        }
        return result;
    }
};
WNDPROC AfterSessionEnd::Original = nullptr;
std::function<void()> AfterSessionEnd::Check;

// The steps that run inside the encode's loop, from a thread timer there.
std::function<bool()> duringRun;
void CALLBACK DuringRun(HWND, UINT, UINT_PTR timer, DWORD) {
    if (duringRun && duringRun()) {
        ::KillTimer(nullptr, timer);
        duringRun = nullptr;
    }
}

TEST(SessionEnd, DuringAPausedRunTheEncoderIsResumedAndEveryHandleClosedBeforeTheAnswer) {
    const ScopedOleInitialize ole;
    {
        // The first encoder started from a process leaves Wine's own set-up
        // behind, and the first pause on a thread the thread's connection to
        // the system's debugging, which lasts as long as the thread.
        EncoderLink warmUp;
        warmUp.StartEncoder(OwnFolder() + L"\\tolvane.exe",
                            Script(L"warm-up.avs", "#!stand-in\r\nwrite VERSION 1 0 :1\r\n"), L"");
        warmUp.SuspendEncoder();
        warmUp.ResumeEncoder();
        std::vector<std::wstring_view> lines;
        const ULONGLONG giveUp = ::GetTickCount64() + 30000;
        while (warmUp.ReadLines(lines) && ::GetTickCount64() < giveUp) {
            ::Sleep(10);
        }
        warmUp.CloseEncoder();
    }
    const std::wstring script = Script(L"holds-run.avs", "#!stand-in\r\n"
                                                         "window\r\n"
                                                         "write VERSION 1 0 :1\r\n"
                                                         "write ENC_START 1 1000\r\n"
                                                         "write PASS_START\r\n"
                                                         "write PROGRESS 7 1000 25 1000\r\n"
                                                         "wait-close\r\n");
    EncoderLink encoder;
    // What a window gives back when it goes, run or no run.
    uintptr_t windowsOwn = 0;
    {
        frmTolvaneDrop idle(encoder);
        ASSERT_TRUE(idle.Create(::GetModuleHandleW(nullptr), SW_SHOWNORMAL));
        idle.AcceptDrops();
        windowsOwn = SlotOfManyNewHandles();
        ::DestroyWindow(idle.Handle());
        windowsOwn -= SlotOfManyNewHandles();
    }
    frmTolvaneDrop form(encoder);
    ASSERT_TRUE(form.Create(::GetModuleHandleW(nullptr), SW_SHOWNORMAL));
    form.AcceptDrops();
    const HWND window = form.Handle();
    const HMENU menu = ::GetSystemMenu(window, FALSE);
    const int close = PositionOf(menu, SC_CLOSE);
    const auto pauseState = [&] {
        ::SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                       MAKELPARAM(0, TRUE));
        return ItemAt(menu, close - 4).State;
    };
    const uintptr_t slot = SlotOfManyNewHandles();

    AutoCloseHandle standIn;
    bool checkedAfterAnswer = false;
    AfterSessionEnd::Original = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfterSessionEnd::Procedure)));
    AfterSessionEnd::Check = [&] {
        checkedAfterAnswer = true;
        EXPECT_FALSE(::IsWindow(window));
        // Resumed and asked to close, it exits on its own.
        DWORD exitCode = 1;
        EXPECT_EQ(::WaitForSingleObject(standIn.get(), 10000), WAIT_OBJECT_0);
        EXPECT_TRUE(::GetExitCodeProcess(standIn.get(), &exitCode));
        EXPECT_EQ(exitCode, 0u);
        standIn.reset(); // the test's own, so that only the window's are counted
        EXPECT_EQ(SlotOfManyNewHandles(), slot - windowsOwn) << "a handle of the run is still open";
    };
    duringRun = [&] {
        if (const HWND box = ::FindWindowW(L"#32770", nullptr)) {
            // A box would hold this test's one thread: it should not be here.
            ADD_FAILURE() << "a box opened during the run";
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            return true;
        }
        if (StatusText(window).find(L"Frame 7/1000") == std::wstring::npos) {
            return false; // INIT has come before this line
        }
        standIn.reset(
            ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, OurEncoder()));
        EXPECT_TRUE(standIn);
        UINT state = pauseState();
        EXPECT_EQ(state & (MFS_GRAYED | MFS_CHECKED), 0u) << "Pause is offered while the run goes";
        ::SendMessageW(window, WM_SYSCOMMAND, kPauseCommand, 0);
        state = pauseState();
        EXPECT_NE(state & MFS_CHECKED, 0u);
        EXPECT_EQ(state & MFS_GRAYED, 0u) << "still offered while paused";
        // Windows' query lets the encoder run to answer it, and the session's
        // going on pauses it again: for the user it stays paused throughout.
        EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, 0), FALSE);
        EXPECT_NE(pauseState() & MFS_CHECKED, 0u) << "Pause unchecked by the query";
        ::SendMessageW(window, WM_ENDSESSION, FALSE, 0);
        EXPECT_NE(pauseState() & MFS_CHECKED, 0u) << "Pause unchecked as the session went on";
        EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, 0), FALSE);
        EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_CRITICAL), TRUE);
        EXPECT_NE(pauseState() & MFS_CHECKED, 0u);
        // Paused, still: the session's end resumes the encoder before asking it to close.
        ::SendMessageW(window, WM_ENDSESSION, TRUE, 0);
        return true;
    };
    MSG quit;
    ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE); // of the window before, if any
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, DuringRun);
    ASSERT_TRUE(DropOn(window, script));
    // The run goes in the start timer's handler, until the session's end.
    PumpUntil(form, PumpClock() + 30, [&] { return !::IsWindow(window); });
    ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE); // the window's, for the main loop
    ::KillTimer(nullptr, timer);
    duringRun = nullptr;
    AfterSessionEnd::Check = nullptr;
    EXPECT_TRUE(checkedAfterAnswer) << "the run never reached the session's end";
}

// A box that this thread shows, if any.
BOOL CALLBACK FindBox(HWND window, LPARAM parameter) {
    wchar_t name[16] = {};
    ::GetClassNameW(window, name, 16);
    if (std::wstring(name) == L"#32770" && ::IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(parameter) = window;
        return FALSE;
    }
    return TRUE;
}
HWND OwnBox() {
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The text of the box's first static control with one: a task dialog's
// content under Wine.
std::wstring BoxText(HWND box) {
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        ::GetClassNameW(child, name, 16);
        wchar_t text[256] = {};
        ::GetWindowTextW(child, text, 256);
        if (_wcsicmp(name, L"Static") == 0 && text[0] != L'\0') {
            return text;
        }
    }
    return L"";
}

// The check marks of the two power items through a run in this process: a
// choice made while idle is checked through the run, can change during it,
// and is gone once the run has ended in success and its countdown shows; a
// choice made under the countdown is for the next run and stays.
TEST(SystemMenu, APowerChoiceIsCheckedThroughItsRunAndGoneAtItsEnd) {
    const ScopedOleInitialize ole;
    EncoderLink encoder;
    frmTolvaneDrop form(encoder);
    ASSERT_TRUE(form.Create(::GetModuleHandleW(nullptr), SW_SHOWNORMAL));
    form.AcceptDrops();
    const HWND window = form.Handle();
    const HMENU menu = ::GetSystemMenu(window, FALSE);
    const int close = PositionOf(menu, SC_CLOSE);
    // The marks of "Sleep when done" and "Shut down when done", and whether
    // both can be chosen.
    struct Marks {
        bool Sleep;
        bool ShutDown;
        bool Offered;
    };
    const auto marks = [&] {
        ::SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                       MAKELPARAM(0, TRUE));
        const UINT sleep = ItemAt(menu, close - 3).State;
        const UINT shutDown = ItemAt(menu, close - 2).State;
        return Marks{(sleep & MFS_CHECKED) != 0, (shutDown & MFS_CHECKED) != 0,
                     ((sleep | shutDown) & MFS_GRAYED) == 0};
    };
    const std::wstring go = OwnFolder() + L"\\menu-go.txt";
    ::DeleteFileW(go.c_str());
    const std::wstring script = Script(L"menu-run.avs", "#!stand-in\r\n"
                                                        "write VERSION 1 0 :1\r\n"
                                                        "write ENC_START 1 10\r\n"
                                                        "write PASS_START\r\n"
                                                        "write PROGRESS 7 10 25 1000\r\n"
                                                        "wait-file menu-go.txt\r\n"
                                                        "write PASS_END\r\n"
                                                        "write ENC_END\r\n");
    ::SendMessageW(window, WM_SYSCOMMAND, kShutDownWhenDoneCommand, 0); // idle: for the run
    int step = 0;
    duringRun = [&] {
        if (step == 0) {
            if (StatusText(window).find(L"Frame 7/10") == std::wstring::npos) {
                return false;
            }
            Marks now = marks();
            EXPECT_TRUE(now.ShutDown && !now.Sleep && now.Offered) << "during the run";
            ::SendMessageW(window, WM_SYSCOMMAND, kSleepWhenDoneCommand, 0);
            now = marks();
            EXPECT_TRUE(now.Sleep && !now.ShutDown);
            EXPECT_TRUE(WriteWholeFile(go, "go"));
            step = 1;
            return false;
        }
        const HWND box = OwnBox();
        if (box == nullptr) {
            return false;
        }
        // The countdown of the run's last choice, which the menu no longer shows.
        EXPECT_EQ(BoxText(box).rfind(L"Encode completed successfully!\n\nThe computer will go to "
                                     L"sleep in ",
                                     0),
                  0u)
            << "another box";
        Marks now = marks();
        EXPECT_TRUE(!now.Sleep && !now.ShutDown && now.Offered) << "under the countdown";
        ::SendMessageW(window, WM_SYSCOMMAND, kShutDownWhenDoneCommand, 0); // for the next run
        ::PostMessageW(::GetDlgItem(box, IDCANCEL), BM_CLICK, 0, 0);
        step = 2;
        return true;
    };
    MSG quit;
    ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE); // of a window before, if any
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, DuringRun);
    ASSERT_TRUE(DropOn(window, script));
    const double end = PumpClock() + 30;
    PumpUntil(form, end, [&] { return step == 2 && OwnBox() == nullptr; });
    ::KillTimer(nullptr, timer);
    duringRun = nullptr;
    EXPECT_EQ(step, 2) << "the run never reached its countdown";
    // Cancel: no sleep, and no Done box after one.
    PumpUntil(form, PumpClock() + 0.5, [] { return false; });
    EXPECT_EQ(OwnBox(), nullptr);
    const Marks after = marks();
    EXPECT_TRUE(after.ShutDown && !after.Sleep && after.Offered) << "the next run's choice";
    ::DeleteFileW(go.c_str());
    ::DestroyWindow(window);
    ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

} // namespace
