// The program from the window's start to its end, in this process, through
// the function wWinMain calls (RunTolvaneDrop), so that the program's own
// order is what is tested: every COM object of the window is let go while
// OLE still runs, whichever way the run ends, and what the bar's
// accessibility library made may outlive OLE. Then the shell's taskbar
// message, let through to a window that runs elevated, and the process's
// place in the order of a session's end.

#include "app/ToolRun.h"
#include "drop_window/TaskbarButton.h"
#include "drop_window/frmTolvaneDrop.h"
#include "encoder_link/EncoderLink.h"
#include "progress_bar/ProgressBar.h"

#include "win32/ScopedWin32.h"
#include "win32/WindowHelpers.h"

#include "DrawnImage.h"
#include "RecordingTaskbarList.h"
#include "RedirectedFunction.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <functional>
#include <vector>

using modTolvaneDrop::EncoderLink;

namespace {

// What the test does inside the run's message loop, from a thread timer
// there; true when it is done.
std::function<bool()> inLoop;
void CALLBACK InLoop(HWND, UINT, UINT_PTR timer, DWORD) {
    if (inLoop && inLoop()) {
        ::KillTimer(nullptr, timer);
        inLoop = nullptr;
    }
}

HWND ToolWindow() {
    const HWND window = ::FindWindowW(kMainWindowClass, nullptr);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    return process == ::GetCurrentProcessId() ? window : nullptr;
}

bool ComInitialised() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    return ::CoGetApartmentType(&type, &qualifier) == S_OK;
}

// A client of this process asks for the bar's object and lets it go again,
// as a screen reader would from its own; true when the bar answered.
bool AskForTheBar(HWND window) {
    const HWND bar = ::FindWindowExW(window, nullptr, kProgressBarClass, nullptr);
    const LRESULT result = ::SendMessageW(bar, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    const HMODULE oleacc = ::GetModuleHandleW(L"oleacc.dll");
    if (result <= 0 || oleacc == nullptr) {
        return false;
    }
    using ObjectFromLresultFunction = HRESULT(WINAPI*)(LRESULT, REFIID, WPARAM, void**);
    const auto objectFromLresult = reinterpret_cast<ObjectFromLresultFunction>(
        reinterpret_cast<void*>(::GetProcAddress(oleacc, "ObjectFromLresult")));
    IAccessible* object = nullptr;
    if (objectFromLresult == nullptr ||
        FAILED(objectFromLresult(result, IID_IAccessible, 0, reinterpret_cast<void**>(&object)))) {
        return false;
    }
    object->Release();
    return true;
}

TEST(ToolRun, EveryComObjectIsLetGoBeforeOleEndsWhicheverWayTheRunEnds) {
    ASSERT_FALSE(ComInitialised()) << "this test's thread must start without COM";
    enum class End { Close, SessionEnds, LoopEndsUnderTheWindow };
    const struct {
        const char* Name;
        End Way;
    } cases[] = {
        {"closed", End::Close},
        {"the Windows session ends", End::SessionEnds},
        // The loop ends while the window is still there, which then goes
        // with the window's object.
        {"a quit message", End::LoopEndsUnderTheWindow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingTaskbarList taskbar;
        EncoderLink encoder;
        bool oleRan = false;
        bool barAnswered = false;
        inLoop = [&] {
            const HWND window = ToolWindow();
            if (window == nullptr) {
                return false;
            }
            oleRan = ComInitialised();
            // The shell made the window's taskbar button.
            ::SendMessageW(window, TaskbarButtonCreatedMessage(), 0, 0);
            barAnswered = AskForTheBar(window);
            switch (c.Way) {
            case End::Close:
                ::PostMessageW(window, WM_CLOSE, 0, 0);
                break;
            case End::SessionEnds:
                EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, 0), TRUE);
                ::SendMessageW(window, WM_ENDSESSION, TRUE, 0);
                break;
            case End::LoopEndsUnderTheWindow:
                ::PostQuitMessage(0);
                break;
            }
            return true;
        };
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, InLoop);
        EXPECT_EQ(
            RunTolvaneDrop(::GetModuleHandleW(nullptr), SW_SHOWNORMAL, encoder, taskbar.Source()),
            0);
        ::KillTimer(nullptr, timer);
        inLoop = nullptr;
        MSG quit; // the window's own, when it went after the loop
        ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);

        EXPECT_TRUE(oleRan) << "OLE did not run in the message loop";
        EXPECT_TRUE(barAnswered);
        EXPECT_GE(taskbar.Made, 1) << "the window never connected its taskbar button";
        EXPECT_TRUE(taskbar.Initialised);
        EXPECT_TRUE(taskbar.Released) << "the window kept its taskbar list";
        EXPECT_TRUE(taskbar.ComAtRelease) << "the taskbar list was released after OLE had ended";
        EXPECT_EQ(ToolWindow(), nullptr);
        EXPECT_FALSE(ComInitialised()) << "OLE still runs after the program's end";
    }
}

// The bar's standard objects run oleacc.dll's code until their last client
// lets go, which for another process's client happens only as OLE ends: the
// library stays loaded for the process's life, whatever frees it.
TEST(ToolRun, TheAccessibilityLibraryStaysLoadedOnceTheBarHasAnswered) {
    RecordingTaskbarList taskbar;
    EncoderLink encoder;
    bool barAnswered = false;
    inLoop = [&] {
        const HWND window = ToolWindow();
        if (window == nullptr) {
            return false;
        }
        barAnswered = AskForTheBar(window);
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        return true;
    };
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, InLoop);
    RunTolvaneDrop(::GetModuleHandleW(nullptr), SW_SHOWNORMAL, encoder, taskbar.Source());
    ::KillTimer(nullptr, timer);
    inLoop = nullptr;
    ASSERT_TRUE(barAnswered);
    const HMODULE oleacc = ::GetModuleHandleW(L"oleacc.dll");
    ASSERT_NE(oleacc, nullptr);
    for (int i = 0; i < 8; ++i) {
        ::FreeLibrary(oleacc); // more than anyone could hold
    }
    EXPECT_EQ(::GetModuleHandleW(L"oleacc.dll"), oleacc) << "oleacc.dll was unloaded";
}

// An icon drawn on black at its own size, which is the image's.
ScreenImage IconImage(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || !::GetIconInfo(icon, &info)) {
        return {};
    }
    const ScopedBitmap colour(info.hbmColor);
    const ScopedBitmap mask(info.hbmMask);
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    const ScopedGetDC screen(nullptr);
    return DrawnImage(screen.get(), bitmap.bmWidth, bitmap.bmHeight, [&](HDC dc) {
        ::DrawIconEx(dc, 0, 0, icon, bitmap.bmWidth, bitmap.bmHeight, 0, nullptr, DI_NORMAL);
    });
}

// The icon that the shell shows for a window, as it looks for it: the
// window's own, else its class's.
HICON ShownIcon(HWND window, WPARAM kind, int classIndex) {
    const LRESULT own = ::SendMessageW(window, WM_GETICON, kind, 0);
    return own != 0 ? reinterpret_cast<HICON>(own)
                    : reinterpret_cast<HICON>(::GetClassLongPtrW(window, classIndex));
}

// The caption, Alt+Tab and the taskbar button show the program's icon, the
// big one and the small one each at the size of the system's DPI: not
// Windows' generic icon, nor one size scaled for the other. This test program
// carries the program's icon.
TEST(ToolRun, TheWindowShowsTheProgramsIconAtTheSystemsSizes) {
    RecordingTaskbarList taskbar;
    EncoderLink encoder;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    inLoop = [&] {
        const HWND window = ToolWindow();
        if (window == nullptr) {
            return false;
        }
        bigIcon = ShownIcon(window, ICON_BIG, GCLP_HICON);
        smallIcon = ShownIcon(window, ICON_SMALL, GCLP_HICONSM);
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        return true;
    };
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, InLoop);
    RunTolvaneDrop(::GetModuleHandleW(nullptr), SW_SHOWNORMAL, encoder, taskbar.Source());
    ::KillTimer(nullptr, timer);
    inLoop = nullptr;

    const struct {
        const char* Name;
        HICON Icon;
        int Width;
        int Height;
    } cases[] = {
        {"big", bigIcon, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)},
        {"small", smallIcon, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const ScreenImage shown = IconImage(c.Icon);
        ASSERT_EQ(shown.Width, c.Width);
        ASSERT_EQ(shown.Height, c.Height);
        // The program's image of that size, as the module holds it.
        const HICON own = static_cast<HICON>(
            ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                         c.Width, c.Height, LR_DEFAULTCOLOR));
        ASSERT_NE(own, nullptr);
        const ScreenImage expected = IconImage(own);
        ::DestroyIcon(own);
        EXPECT_EQ(shown.Pixels, expected.Pixels) << "the window shows another icon";
        const ScreenImage generic = IconImage(::LoadIconW(nullptr, IDI_APPLICATION));
        EXPECT_NE(shown.Pixels, generic.Pixels) << "the window shows Windows' generic icon";
    }
}

// The calls of ChangeWindowMessageFilterEx that reached user32, and whether
// the window was visible at each.
struct FilterChange {
    HWND Window;
    UINT Message;
    DWORD Action;
    bool WindowVisible;
};
std::vector<FilterChange> filterChanges;
BOOL WINAPI RecordFilterChange(HWND window, UINT message, DWORD action,
                               PCHANGEFILTERSTRUCT status) {
    filterChanges.push_back({window, message, action, ::IsWindowVisible(window) != FALSE});
    if (status != nullptr) {
        status->ExtStatus = MSGFLTINFO_NONE;
    }
    return TRUE;
}

// Explorer runs unelevated and cannot send TaskbarButtonCreated to an
// elevated window unless the window lets that message through, before it is
// shown, which makes its taskbar button. What the window asks of user32,
// recorded there: Wine keeps no filter, so only the call can be seen.
TEST(ToolRun, TheWindowLetsTheShellsTaskbarMessageThroughBeforeItIsShown) {
    EncoderLink encoder;
    frmTolvaneDrop form(encoder);
    filterChanges.clear();
    {
        const RedirectedFunction recording(L"user32.dll", "ChangeWindowMessageFilterEx",
                                           &RecordFilterChange);
        ASSERT_TRUE(recording.Redirected());
        ASSERT_TRUE(form.Create(::GetModuleHandleW(nullptr), SW_SHOWNORMAL));
    }
    std::vector<FilterChange> forTheMessage;
    for (const FilterChange& change : filterChanges) {
        if (change.Message == TaskbarButtonCreatedMessage()) {
            forTheMessage.push_back(change);
        }
    }
    ASSERT_EQ(forTheMessage.size(), 1u) << "calls for the taskbar message";
    EXPECT_EQ(forTheMessage[0].Window, form.Handle());
    EXPECT_EQ(forTheMessage[0].Action, static_cast<DWORD>(MSGFLT_ALLOW));
    EXPECT_FALSE(forTheMessage[0].WindowVisible) << "the window was shown before";
    EXPECT_TRUE(::IsWindowVisible(form.Handle()));

    // The call the window makes is found in user32 and takes the message.
    EXPECT_TRUE(AllowTaskbarButtonCreated(form.Handle()));
}

// Windows says whether the window's filter let the message through already.
// Wine has no integrity levels, and its ChangeWindowMessageFilterEx says
// nothing: there this test skips, in a ctest entry of its own that reports it
// as skipped.
TEST(ToolRun, TheShellsTaskbarMessageIsLetThroughTheWindowsFilter) {
    EncoderLink encoder;
    frmTolvaneDrop form(encoder);
    ASSERT_TRUE(form.Create(::GetModuleHandleW(nullptr), SW_SHOWNORMAL));
    constexpr DWORD kNothingSaid = 0xFFFFFFFF;
    CHANGEFILTERSTRUCT status{sizeof(CHANGEFILTERSTRUCT), kNothingSaid};
    ASSERT_TRUE(::ChangeWindowMessageFilterEx(form.Handle(), TaskbarButtonCreatedMessage(),
                                              MSGFLT_ALLOW, &status));
    if (status.ExtStatus == kNothingSaid) {
        GTEST_SKIP() << "the filter's state cannot be read here (Wine)";
    }
    EXPECT_EQ(status.ExtStatus, static_cast<DWORD>(MSGFLTINFO_ALREADYALLOWED_FORWND))
        << "the window did not let the message through at its creation";
}

// Windows asks the processes whether the session may end from the highest
// shutdown level down; the tool's is above the 0x280 that every process
// starts with (the encoder's), within the range of applications, from the
// run's start. The process is put back at the default first, so that the
// level read is the run's own.
TEST(ToolRun, TheToolIsAskedAboutTheSessionsEndBeforeOtherPrograms) {
    ASSERT_TRUE(::SetProcessShutdownParameters(0x280, 0));
    MSG quit; // an earlier window's, which would end the loop at once
    ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    RecordingTaskbarList taskbar;
    EncoderLink encoder;
    DWORD levelInLoop = 0;
    DWORD flagsInLoop = 1;
    inLoop = [&] {
        const HWND window = ToolWindow();
        if (window == nullptr) {
            return false;
        }
        EXPECT_TRUE(::GetProcessShutdownParameters(&levelInLoop, &flagsInLoop));
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        return true;
    };
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, InLoop);
    RunTolvaneDrop(::GetModuleHandleW(nullptr), SW_SHOWNORMAL, encoder, taskbar.Source());
    ::KillTimer(nullptr, timer);
    inLoop = nullptr;
    EXPECT_EQ(levelInLoop, kToolShutdownLevel);
    EXPECT_GT(levelInLoop, 0x280u) << "not before a process of the default level";
    EXPECT_LE(levelInLoop, 0x3FFu) << "in the system's range";
    EXPECT_GE(levelInLoop, 0x100u) << "in the system's range";
    EXPECT_EQ(flagsInLoop, 0u) << "a slow answer would end the tool without asking the user";
}

} // namespace
