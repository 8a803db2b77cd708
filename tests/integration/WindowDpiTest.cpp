// The main window's layout, font and bar at the DPIs people use, at start and
// after a change of DPI while running.

#include "drop_window/core/Layout.h"
#include "drop_window/frmTolvaneDrop.h"
#include "encoder_link/EncoderLink.h"
#include "progress_bar/core/Fade.h"
#include "win32/ScopedWin32.h"

#include "WaitFor.h"
#include "WindowSearch.h"

#include <gtest/gtest.h>

#include <ole2.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// The window's controls in creation order (the order of Control).
std::vector<HWND> Controls(HWND window) {
    std::vector<HWND> controls;
    for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        controls.push_back(child);
    }
    return controls;
}

RECT RectInParent(HWND control) {
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Checks the client size and every control's place at `dpi`.
void ExpectLayout(HWND window, int dpi) {
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, TwipsToPixels(kClientTwips.Width, dpi)) << dpi;
    EXPECT_EQ(client.bottom, TwipsToPixels(kClientTwips.Height, dpi)) << dpi;
    const std::vector<HWND> controls = Controls(window);
    ASSERT_EQ(controls.size(), static_cast<std::size_t>(Control::Count));
    for (int i = 0; i < static_cast<int>(Control::Count); ++i) {
        const PixelRect want = ControlRect(static_cast<Control>(i), dpi);
        const RECT got = RectInParent(controls[i]);
        EXPECT_EQ(got.left, want.Left) << "control " << i << " at " << dpi;
        EXPECT_EQ(got.top, want.Top) << "control " << i << " at " << dpi;
        EXPECT_EQ(got.right - got.left, want.Width) << "control " << i << " at " << dpi;
        EXPECT_EQ(got.bottom - got.top, want.Height) << "control " << i << " at " << dpi;
    }
}

void ExpectFonts(HWND window, int dpi) {
    const std::vector<HWND> controls = Controls(window);
    // Every control with text; the bar has none.
    for (int i = 0; i < static_cast<int>(Control::Progress); ++i) {
        const auto font = reinterpret_cast<HFONT>(::SendMessageW(controls[i], WM_GETFONT, 0, 0));
        LOGFONTW description{};
        ASSERT_NE(::GetObjectW(font, sizeof description, &description), 0);
        EXPECT_EQ(description.lfHeight, -FontHeightPixels(dpi)) << dpi;
        EXPECT_EQ(std::wstring(description.lfFaceName), L"Tahoma");
    }
}

COLORREF PixelAt(HWND control, int x, int y) {
    const ScopedGetDC dc(control);
    return ::GetPixel(dc.get(), x, y);
}

// The bar's inner area follows the control; half of it is the fade.
void ExpectBarAtHalf(frmTolvaneDrop& form, HWND picture, int dpi) {
    form.ShowBusyLayout();
    form.SetProgress(0.5);
    form.WaitForNextPoll(nullptr); // shows what the run has drawn
    RECT inner{};
    ::GetClientRect(picture, &inner);
    EXPECT_EQ(inner.right, ControlRect(Control::Progress, dpi).Width - 4) << dpi;
    const int32_t done = DoneColumns(inner.right, 0.5);
    const std::vector<ColorValue> fade =
        FadeColumns(MakeColor(0, 0, 0), MakeColor(0, 120, 180), inner.right);
    EXPECT_EQ(PixelAt(picture, 0, inner.bottom / 2), fade[0]) << dpi;
    EXPECT_EQ(PixelAt(picture, done - 1, inner.bottom - 1), fade[done - 1]) << dpi;
    EXPECT_EQ(PixelAt(picture, done, 0), MakeColor(200, 200, 210)) << dpi;
    EXPECT_EQ(PixelAt(picture, inner.right - 1, 0), MakeColor(200, 200, 210)) << dpi;
    form.ShowIdle();
}

TEST(WindowDpi, ChangeOfDpiWhileRunningGivesNewLayoutFontAndBar) {
    const ScopedOleInitialize ole; // for the drop target, as the program starts it
    ASSERT_TRUE(ole.Succeeded());
    {
        EncoderLink encoder;
        frmTolvaneDrop form(encoder);
        ASSERT_TRUE(form.Create(::GetModuleHandleW(nullptr), SW_SHOWNORMAL));
        Pump();
        const HWND window = form.Handle();
        const HWND picture = Controls(window)[static_cast<int>(Control::Progress)];
        const ScopedGetDC screen(nullptr);
        const int startDpi = ::GetDeviceCaps(screen.get(), LOGPIXELSY);
        ExpectLayout(window, startDpi);
        ExpectFonts(window, startDpi);
        for (int dpi : {120, 144, 192, 96}) {
            RECT suggested{50, 60, 50 + 400, 60 + 400};
            ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                           reinterpret_cast<LPARAM>(&suggested));
            Pump();
            ExpectLayout(window, dpi);
            ExpectFonts(window, dpi);
            ExpectBarAtHalf(form, picture, dpi);
            RECT frame{};
            ::GetWindowRect(window, &frame);
            EXPECT_EQ(frame.left, 50); // the place the system suggests
            EXPECT_EQ(frame.top, 60);
        }
    }
}

// The DPI Wine reports, set for the programs started after it.
class ScopedLogPixels {
  public:
    explicit ScopedLogPixels(DWORD dpi) {
        ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                          KEY_ALL_ACCESS, nullptr, key_.out(), nullptr);
        DWORD size = sizeof previous_;
        hadValue_ = ::RegQueryValueExW(key_.get(), L"LogPixels", nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&previous_), &size) == ERROR_SUCCESS;
        ::RegSetValueExW(key_.get(), L"LogPixels", 0, REG_DWORD,
                         reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }
    ~ScopedLogPixels() {
        if (hadValue_) {
            ::RegSetValueExW(key_.get(), L"LogPixels", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&previous_), sizeof previous_);
        } else {
            ::RegDeleteValueW(key_.get(), L"LogPixels");
        }
    }
    ScopedLogPixels(const ScopedLogPixels&) = delete;
    ScopedLogPixels& operator=(const ScopedLogPixels&) = delete;

  private:
    ScopedRegistryKey key_;
    DWORD previous_ = 0;
    bool hadValue_ = false;
};

TEST(WindowDpi, StartsWithTheLayoutOfTheSystemDpi) {
    for (DWORD dpi : {120u, 144u, 192u}) {
        ScopedLogPixels logPixels(dpi);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::wstring commandLine = L"\"" TOLVANE_EXE L"\"";
        ASSERT_TRUE(::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &startup, &process));
        const AutoCloseHandle processHandle(process.hProcess);
        const AutoCloseHandle threadHandle(process.hThread);
        HWND window = nullptr;
        WaitUntil([&] {
            window = FindVisibleWindow(process.dwProcessId, kMainWindowClass);
            return window != nullptr;
        });
        EXPECT_NE(window, nullptr) << dpi;
        if (window != nullptr) {
            ExpectLayout(window, static_cast<int>(dpi));
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        }
        EXPECT_EQ(::WaitForSingleObject(processHandle.get(), 20000), WAIT_OBJECT_0);
    }
}

} // namespace
