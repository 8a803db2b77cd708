// The main window's layout, font and bar at the DPIs people use, at start and
// after a change of DPI while running.

#include "drop_window/core/Layout.h"
#include "drop_window/frmTolvaneDrop.h"
#include "encoder_link/EncoderLink.h"
#include "progress_bar/core/Fade.h"
#include "win32/ScopedWin32.h"

#include "DrawnImage.h"
#include "ScopedTestOwners.h"
#include "WaitFor.h"
#include "WindowSearch.h"

#include <gtest/gtest.h>

#include <ole2.h>
#include <windows.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using modTolvaneDrop::EncoderLink;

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

bool IsCheckBox(int control) {
    return control == static_cast<int>(Control::Opt2Pass) ||
           control == static_cast<int>(Control::OptOverwrite);
}

// The window at 96 DPI, 15 twips a pixel: the places of the layout's twips,
// worked out by hand.
void ExpectLayoutAt96Dpi(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, 225) << "3375 twips";
    EXPECT_EQ(client.bottom, 209) << "3135 twips";
    const struct {
        const char* Name;
        int Left, Top, Width, Height;
        // A check box is widened where its caption does not fit, at most to
        // the frame's right edge at 217 (ExpectCaptionsFit measures it). Under
        // Wine "Overwrite destination file" needs 151 pixels: its Tahoma is a
        // little wider than Windows'.
        bool MayWiden;
    } places[] = {
        {"chkOpt_2Pass", 8, 8, 105, 17, false},     // 120, 120, 1575 x 255 twips
        {"chkOpt_Overwrite", 8, 28, 149, 17, true}, // 120, 420, 2235 x 255
        {"fraDrop", 8, 52, 209, 149, false},        // 120, 780, 3135 x 2235
        {"cmdStop", 88, 64, 49, 21, false},         // 1320, 960, 735 x 315
        {"txtStatus", 8, 92, 209, 85, false},       // 120, 1380, 3135 x 1275
        {"picProgress", 8, 184, 209, 17, false},    // 120, 2760, 3135 x 255
    };
    const std::vector<HWND> controls = Controls(window);
    ASSERT_EQ(controls.size(), std::size(places));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const RECT got = RectInParent(controls[i]);
        EXPECT_EQ(got.left, places[i].Left) << places[i].Name;
        EXPECT_EQ(got.top, places[i].Top) << places[i].Name;
        if (places[i].MayWiden) {
            EXPECT_GE(got.right - got.left, places[i].Width) << places[i].Name;
            EXPECT_LE(got.right, 217) << places[i].Name;
        } else {
            EXPECT_EQ(got.right - got.left, places[i].Width) << places[i].Name;
        }
        EXPECT_EQ(got.bottom - got.top, places[i].Height) << places[i].Name;
    }
}

// Checks the client size and every control's place at `dpi`: the twips'
// place, except that a check box may be wider, as far as the frame's right
// edge, where its caption needs it (ExpectCaptionsFit).
void ExpectLayout(HWND window, int dpi) {
    if (dpi == 96) {
        ExpectLayoutAt96Dpi(window);
    }
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, TwipsToPixels(kClientTwips.Width, dpi)) << dpi;
    EXPECT_EQ(client.bottom, TwipsToPixels(kClientTwips.Height, dpi)) << dpi;
    const std::vector<HWND> controls = Controls(window);
    ASSERT_EQ(controls.size(), static_cast<std::size_t>(Control::Count));
    const PixelRect frame = ControlRect(Control::Drop, dpi);
    for (int i = 0; i < static_cast<int>(Control::Count); ++i) {
        const PixelRect want = ControlRect(static_cast<Control>(i), dpi);
        const RECT got = RectInParent(controls[i]);
        EXPECT_EQ(got.left, want.Left) << "control " << i << " at " << dpi;
        EXPECT_EQ(got.top, want.Top) << "control " << i << " at " << dpi;
        if (IsCheckBox(i)) {
            // Not exact: how far a box is widened follows the width of Wine's
            // Tahoma at this DPI, which ExpectCaptionsFit measures.
            EXPECT_GE(got.right - got.left, want.Width) << "control " << i << " at " << dpi;
            EXPECT_LE(got.right, frame.Left + frame.Width) << "control " << i << " at " << dpi;
        } else {
            EXPECT_EQ(got.right - got.left, want.Width) << "control " << i << " at " << dpi;
        }
        EXPECT_EQ(got.bottom - got.top, want.Height) << "control " << i << " at " << dpi;
    }
}

// Which columns of the control show anything but its background, as the
// control draws itself (WM_PRINTCLIENT, so that nothing on the screen over
// it counts), in the rows [top, bottom) less [skipTop, skipBottom).
std::vector<bool> InkColumns(HWND control, int top, int bottom, int skipTop = 0,
                             int skipBottom = 0) {
    RECT client{};
    ::GetClientRect(control, &client);
    const int width = client.right;
    const int height = client.bottom;
    // A colour no control draws with, so that whatever the control leaves
    // unpainted counts as background too.
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const ScopedGetDC dc(control);
    const ScreenImage image = DrawnImage(dc.get(), width, height, [&](HDC memory) {
        const ScopedBrush faceBrush(::CreateSolidBrush(face));
        ::FillRect(memory, &client, faceBrush.get());
        ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory),
                       PRF_CLIENT | PRF_ERASEBKGND);
    });
    std::vector<bool> ink(static_cast<std::size_t>(width), false);
    for (int y = top; y < bottom && y < height; ++y) {
        if (y >= skipTop && y < skipBottom) {
            continue;
        }
        for (int x = 0; x < width; ++x) {
            if (image.At(x, y) != face) {
                ink[static_cast<std::size_t>(x)] = true;
            }
        }
    }
    return ink;
}

// Runs of ink columns, [first, last] each.
std::vector<std::pair<int, int>> InkRuns(const std::vector<bool>& ink) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < static_cast<int>(ink.size()); ++x) {
        if (!ink[static_cast<std::size_t>(x)]) {
            continue;
        }
        if (!runs.empty() && runs.back().second == x - 1) {
            runs.back().second = x;
        } else {
            runs.emplace_back(x, x);
        }
    }
    return runs;
}

struct Caption {
    int Extent = 0; // of the text in the control's font
    int Height = 0; // of the font's characters
};

// Measured here, in the process that made the font.
Caption MeasureCaption(HWND control) {
    wchar_t text[128] = {};
    const int length = ::GetWindowTextW(control, text, 128);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    const ScopedGetDC dc(control);
    const ScopedSelectObject selected(dc.get(), font);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc.get(), text, length, &extent);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc.get(), &metrics);
    return {extent.cx, metrics.tmHeight};
}

// A caption of `extent` pixels whose text starts at `start` fits when it
// ends, with a pixel for the focus rectangle, before `limit`.
::testing::AssertionResult Fits(int start, int extent, int limit) {
    if (start + extent + 1 > limit) {
        return ::testing::AssertionFailure()
               << "a caption of " << extent << " pixels from " << start << " runs past " << limit;
    }
    return ::testing::AssertionSuccess();
}

// Measures every caption in its control's font against the text area the
// control draws it in: for a check box from the start of its text to its
// right edge, for the frame between the edge lines on either side of its
// caption, for Stop inside its raised edges. Idle for the check boxes and the
// frame, busy for Stop.
void ExpectCaptionsFit(frmTolvaneDrop& form, int dpi) {
    const std::vector<HWND> controls = Controls(form.Handle());
    for (int i : {static_cast<int>(Control::Opt2Pass), static_cast<int>(Control::OptOverwrite)}) {
        const Caption caption = MeasureCaption(controls[i]);
        RECT client{};
        ::GetClientRect(controls[i], &client);
        // The glyph, then the text.
        const auto runs = InkRuns(InkColumns(controls[i], 0, client.bottom));
        // Only the first two matter; the text's letters make more runs.
        ASSERT_GE(runs.size(), 2u) << "check box " << i << " at " << dpi;
        EXPECT_TRUE(Fits(runs[1].first, caption.Extent, client.right))
            << "check box " << i << " at " << dpi;
    }
    {
        const HWND frame = controls[static_cast<int>(Control::Drop)];
        const Caption caption = MeasureCaption(frame);
        RECT client{};
        ::GetClientRect(frame, &client);
        // The caption's rows without the frame's top edge through them: the
        // left edge, the text, the right edge.
        const int edge = caption.Height / 2;
        const auto runs = InkRuns(InkColumns(frame, 0, caption.Height, edge - 2, edge + 2));
        // The text's letters make runs of their own between the two edges.
        ASSERT_GE(runs.size(), 3u) << "frame at " << dpi;
        EXPECT_TRUE(Fits(runs[1].first, caption.Extent, runs.back().first)) << "frame at " << dpi;
    }
    form.ShowBusyLayout();
    {
        const HWND stop = controls[static_cast<int>(Control::Stop)];
        const Caption caption = MeasureCaption(stop);
        RECT client{};
        ::GetClientRect(stop, &client);
        // The text is centred inside the edges, three pixels at most.
        const int edge = 3;
        EXPECT_TRUE(Fits(edge, caption.Extent, client.right - edge)) << "Stop at " << dpi;
    }
    form.ShowIdle();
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
        ExpectCaptionsFit(form, startDpi);
        for (int dpi : {120, 144, 192, 96}) {
            RECT suggested{50, 60, 50 + 400, 60 + 400};
            ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                           reinterpret_cast<LPARAM>(&suggested));
            Pump();
            ExpectLayout(window, dpi);
            ExpectFonts(window, dpi);
            ExpectCaptionsFit(form, dpi);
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
    for (DWORD dpi : {96u, 120u, 144u, 192u}) {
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

// Run by CaptionsFitAtEachSystemDpi in a process of its own started at the
// DPI named by TOLVANE_TEST_DPI, so that the controls draw their glyphs and
// edges at that DPI; alone it checks the DPI this process has.
TEST(WindowDpi, CaptionsFitAtTheSystemDpi) {
    const ScopedGetDC screen(nullptr);
    const int dpi = ::GetDeviceCaps(screen.get(), LOGPIXELSY);
    wchar_t wanted[16] = {};
    if (::GetEnvironmentVariableW(L"TOLVANE_TEST_DPI", wanted, 16) > 0) {
        ASSERT_EQ(dpi, _wtoi(wanted));
    }
    const ScopedOleInitialize ole;
    ASSERT_TRUE(ole.Succeeded());
    EncoderLink encoder;
    frmTolvaneDrop form(encoder);
    ASSERT_TRUE(form.Create(::GetModuleHandleW(nullptr), SW_SHOWNORMAL));
    Pump();
    ExpectLayout(form.Handle(), dpi);
    ExpectCaptionsFit(form, dpi);
}

TEST(WindowDpi, CaptionsFitAtEachSystemDpi) {
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u); // the path's length, 0 on failure
    for (DWORD dpi : {96u, 120u, 144u, 192u}) {
        ScopedLogPixels logPixels(dpi);
        ::SetEnvironmentVariableW(L"TOLVANE_TEST_DPI", std::to_wstring(dpi).c_str());
        std::wstring commandLine = std::wstring(L"\"") + self +
                                   L"\" --gtest_color=no "
                                   L"--gtest_filter=WindowDpi.CaptionsFitAtTheSystemDpi";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &startup, &process));
        const AutoCloseHandle processHandle(process.hProcess);
        const AutoCloseHandle threadHandle(process.hThread);
        ASSERT_EQ(::WaitForSingleObject(processHandle.get(), 60000), WAIT_OBJECT_0) << dpi;
        DWORD exitCode = 1;
        ::GetExitCodeProcess(processHandle.get(), &exitCode);
        EXPECT_EQ(exitCode, 0u) << "captions at " << dpi << " DPI: see the output above";
    }
    ::SetEnvironmentVariableW(L"TOLVANE_TEST_DPI", nullptr);
}

} // namespace
