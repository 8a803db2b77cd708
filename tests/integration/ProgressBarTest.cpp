#include "BarTestWindow.h"
#include "LeakProbe.h"
#include "ProgressBarAccess.h"
#include "ScopedTestOwners.h"
#include "progress_bar/core/Fade.h"
#include "progress_bar/ProgressBar.h"
#include "win32/ScopedWin32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

const ColorValue kRemaining = MakeColor(200, 200, 210);

// What the bar must show with `done` fade columns: the fade over the bar's
// full width, then the solid colour.
std::function<ColorValue(int32_t, int32_t)> BarPixels(int32_t width, int32_t done) {
    std::vector<ColorValue> columns =
        FadeColumns(MakeColor(0, 0, 0), MakeColor(0, 120, 180), width);
    return [columns, done](int32_t x, int32_t) {
        return x < done ? columns[static_cast<std::size_t>(x)] : kRemaining;
    };
}

// The bar's pixels on the display, read from the control's own device context.
std::string FirstWrongOnScreen(HWND picture, int32_t width, int32_t height, int32_t done) {
    ScopedGetDC screen(picture);
    return FirstWrongPixel(screen.get(), width, height, BarPixels(width, done));
}

// The bar as the control prints itself (WM_PRINTCLIENT through PrintWindow).
std::string FirstWrongPrinted(HWND picture, int32_t width, int32_t height, int32_t done) {
    clsBitmap printed;
    printed.Create(width, height);
    if (!::PrintWindow(picture, printed.DCHandle(), PW_CLIENTONLY)) {
        return "PrintWindow failed";
    }
    return FirstWrongPixel(printed.DCHandle(), width, height, BarPixels(width, done));
}

std::string FirstWrongInImage(const ProgressBar& bar, int32_t done) {
    return FirstWrongPixel(ProgressBarAccess::Image(bar).DCHandle(), bar.BarWidth(),
                           bar.BarHeight(), BarPixels(bar.BarWidth(), done));
}

class ProgressBarTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { window_ = std::make_unique<BarTestWindow>(205, 15); }
    static void TearDownTestSuite() { window_.reset(); }
    void SetUp() override { window_->ResizePicture(205, 15); }

    static std::unique_ptr<BarTestWindow> window_;
    TestProgressBar bar_;
};

std::unique_ptr<BarTestWindow> ProgressBarTest::window_;

TEST_F(ProgressBarTest, SetUpMeasuresTheInnerAreaAndFillsBothParts) {
    bar_.SetUp(window_->Picture());
    EXPECT_EQ(ProgressBarAccess::Picture(bar_), window_->Picture());
    ASSERT_EQ(bar_.BarWidth(), 205);
    ASSERT_EQ(bar_.BarHeight(), 15);
    ASSERT_TRUE(bar_.BarDone().IsValid());
    ASSERT_TRUE(bar_.BarRemaining().IsValid());
    EXPECT_EQ(bar_.BarDone().Width(), 205);
    EXPECT_EQ(bar_.BarRemaining().Height(), 15);
    EXPECT_EQ(FirstWrongPixel(bar_.BarDone().DCHandle(), 205, 15, BarPixels(205, 205)), "");
    EXPECT_EQ(FirstWrongPixel(bar_.BarRemaining().DCHandle(), 205, 15, BarPixels(205, 0)), "");
    // Before any progress the bar is empty, in the image and on the display.
    EXPECT_EQ(FirstWrongInImage(bar_, 0), "");
    EXPECT_EQ(FirstWrongOnScreen(window_->Picture(), 205, 15, 0), "");
}

TEST_F(ProgressBarTest, EveryFractionShowsInTheImageAndOnScreen) {
    bar_.SetUp(window_->Picture());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double Fraction;
        int32_t Done;
    } cases[] = {{0.0, 0},    {1.0, 205},   {0.5, 102}, // 102.5 goes to the even 102
                 {-0.3, 0},   {1.7, 205},   {0.25, 51}, {nan, 0},
                 {0.75, 154}, {0.999, 205}, {0.002, 0}, {0.003, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fraction " << c.Fraction);
        bar_.SetProgress(c.Fraction);
        EXPECT_EQ(FirstWrongInImage(bar_, c.Done), "");
        EXPECT_EQ(FirstWrongOnScreen(window_->Picture(), 205, 15, c.Done), "");
        EXPECT_EQ(FirstWrongPrinted(window_->Picture(), 205, 15, c.Done), "");
    }
}

// What a screen reader reads as the bar's value, asked for as any client asks
// (AccessibleObjectFromWindow, which sends the bar WM_GETOBJECT): each whole
// percentage as itself, "0%" to "100%".
TEST_F(ProgressBarTest, AssistiveTechnologyReadsEveryWholePercentage) {
    const ScopedOleInitialize ole;
    ASSERT_TRUE(ole.Succeeded());
    bar_.SetUp(window_->Picture());
    ComPtr<IAccessible> accessible;
    ASSERT_HRESULT_SUCCEEDED(::AccessibleObjectFromWindow(
        window_->Picture(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
        reinterpret_cast<void**>(accessible.out())));
    ASSERT_TRUE(accessible);
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    for (int percent = 0; percent <= 100; ++percent) {
        bar_.SetProgress(percent / 100.0);
        const std::wstring want = std::to_wstring(percent) + L"%";
        BSTR value = nullptr;
        ASSERT_HRESULT_SUCCEEDED(accessible->get_accValue(self, &value)) << percent;
        EXPECT_EQ(std::wstring(value != nullptr ? value : L""), want) << percent;
        ::SysFreeString(value);
    }
}

TEST_F(ProgressBarTest, ImageSurvivesBeingPaintedOverAndCovered) {
    bar_.SetUp(window_->Picture());
    bar_.SetProgress(0.5);

    // Scribble straight onto the display; reading it back shows the reads are real.
    {
        ScopedGetDC screen(window_->Picture());
        ScopedBrush red(::CreateSolidBrush(RGB(255, 0, 0)));
        RECT all{0, 0, 205, 15};
        ::FillRect(screen.get(), &all, red.get());
        ASSERT_EQ(::GetPixel(screen.get(), 150, 7), RGB(255, 0, 0));
    }
    // A repaint with erasing brings the bar back from the persistent image.
    ::InvalidateRect(window_->Picture(), nullptr, TRUE);
    ::UpdateWindow(window_->Picture());
    EXPECT_EQ(FirstWrongOnScreen(window_->Picture(), 205, 15, 102), "");

    // A sibling window over the bar, then gone again.
    RECT place{};
    ::GetWindowRect(window_->Picture(), &place);
    ::MapWindowPoints(nullptr, window_->Frame(), reinterpret_cast<POINT*>(&place), 2);
    WNDCLASSEXW coverClass{};
    coverClass.cbSize = sizeof(coverClass);
    coverClass.lpfnWndProc = ::DefWindowProcW;
    coverClass.hInstance = ::GetModuleHandleW(nullptr);
    coverClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    coverClass.lpszClassName = L"BarTestCover";
    ::RegisterClassExW(&coverClass);
    ScopedWindow cover(::CreateWindowExW(0, L"BarTestCover", L"", WS_CHILD | WS_VISIBLE,
                                         place.left - 5, place.top - 5, 300, 60, window_->Frame(),
                                         nullptr, ::GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(cover);
    ::SetWindowPos(cover.get(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::UpdateWindow(window_->Frame());
    ::UpdateWindow(cover.get());
    {
        // Where the bar was, the display shows the black cover.
        POINT middle{100, 7};
        ::MapWindowPoints(window_->Picture(), window_->Frame(), &middle, 1);
        ScopedGetDC frame(window_->Frame());
        ASSERT_EQ(::GetPixel(frame.get(), middle.x, middle.y), RGB(0, 0, 0));
    }
    cover.reset();
    ::UpdateWindow(window_->Frame());
    ::UpdateWindow(window_->Picture());
    EXPECT_EQ(FirstWrongOnScreen(window_->Picture(), 205, 15, 102), "");
    // A part of the control, as a partial repaint asks for it.
    RECT part{100, 3, 110, 9};
    ::InvalidateRect(window_->Picture(), &part, FALSE);
    ::UpdateWindow(window_->Picture());
    EXPECT_EQ(FirstWrongOnScreen(window_->Picture(), 205, 15, 102), "");
}

TEST_F(ProgressBarTest, DrawingWithoutRefreshShowsOnlyOnRefresh) {
    bar_.SetUp(window_->Picture());
    bar_.SetProgress(0.25);
    bar_.SetProgress(1.0, false);
    bar_.SetProgress(0.75, false);
    EXPECT_EQ(FirstWrongInImage(bar_, 154), "");
    EXPECT_EQ(FirstWrongOnScreen(window_->Picture(), 205, 15, 51), "");
    bar_.Refresh();
    EXPECT_EQ(FirstWrongOnScreen(window_->Picture(), 205, 15, 154), "");
    // Columns drawn but not shown yet show with the next drawing that
    // refreshes, also when that one lands on the same column.
    bar_.SetProgress(0.25, false);
    bar_.SetProgress(0.25);
    EXPECT_EQ(FirstWrongOnScreen(window_->Picture(), 205, 15, 51), "");
}

TEST_F(ProgressBarTest, SetUpAgainRebuildsAtTheNewSize) {
    bar_.SetUp(window_->Picture());
    bar_.SetProgress(0.5);
    for (const auto& size : {std::pair<int32_t, int32_t>{300, 22}, {120, 9}, {205, 15}}) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        window_->ResizePicture(size.first, size.second);
        bar_.SetUp(window_->Picture());
        ASSERT_EQ(bar_.BarWidth(), size.first);
        ASSERT_EQ(bar_.BarHeight(), size.second);
        EXPECT_EQ(bar_.BarDone().Width(), size.first);
        EXPECT_EQ(bar_.BarRemaining().Height(), size.second);
        // The fade spans the new width, and the last fraction is drawn again.
        const int32_t done = DoneColumns(size.first, 0.5);
        EXPECT_EQ(FirstWrongInImage(bar_, done), "");
        EXPECT_EQ(FirstWrongOnScreen(window_->Picture(), size.first, size.second, done), "");
    }
}

TEST_F(ProgressBarTest, ControlAndBarMayEndInEitherOrder) {
    const HWND picture = window_->AddPicture(20, 80, 205, 15);
    {
        ProgressBar shortLived;
        shortLived.SetUp(picture);
        shortLived.SetProgress(1.0);
    }
    // The control paints the dialog colour now, with no bar to draw it.
    ::InvalidateRect(picture, nullptr, TRUE);
    ::UpdateWindow(picture);
    {
        ScopedGetDC screen(picture);
        EXPECT_EQ(::GetPixel(screen.get(), 3, 3), ::GetSysColor(COLOR_BTNFACE));
    }

    bar_.SetUp(picture);
    ::DestroyWindow(picture);
    EXPECT_EQ(ProgressBarAccess::Picture(bar_), nullptr);
    bar_.SetProgress(0.5); // still draws its image, with nowhere to show it
    EXPECT_EQ(FirstWrongInImage(bar_, 102), "");
}

TEST_F(ProgressBarTest, NoGdiObjectLeaksOverRepeatedSetUp) {
    bar_.SetUp(window_->Picture());
    bar_.SetProgress(0.5);
    const int32_t before = FreeGdiSlots();
    for (int i = 0; i < 100; ++i) {
        window_->ResizePicture(205 + i % 7, 15 + i % 3);
        bar_.SetUp(window_->Picture());
        bar_.SetProgress(i / 100.0);
    }
    for (int i = 0; i < 100; ++i) {
        ProgressBar another;
        another.SetUp(window_->Picture());
        another.SetProgress(0.3);
    }
    window_->ResizePicture(205, 15);
    bar_.SetUp(window_->Picture());
    PumpMessages();
    EXPECT_EQ(FreeGdiSlots(), before);
}

} // namespace
