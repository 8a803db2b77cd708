// Texts and geometry of the main window that need no Win32.

#include "drop_window/core/Layout.h"
#include "drop_window/core/WindowText.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowText, EncoderPathHasOneBackslashBeforeItsName) {
    const struct {
        const wchar_t* Module;
        const wchar_t* Encoder;
    } cases[] = {
        {L"C:\\Tools\\TolvaneDrop.exe", L"C:\\Tools\\tolvane.exe"},
        {L"C:\\TolvaneDrop.exe", L"C:\\tolvane.exe"},
        {L"\\\\server\\share\\TolvaneDrop.exe", L"\\\\server\\share\\tolvane.exe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncoderPathFor(FolderOfPath(c.Module)), c.Encoder) << c.Module;
    }
    EXPECT_EQ(FolderOfPath(L"C:\\TolvaneDrop.exe"), L"C:\\");
    EXPECT_EQ(VersionText(0, 4, 0), L"v0.4.0");
}

TEST(WindowText, ExitCodesAreWrittenAsWindowsToolsWriteThem) {
    const struct {
        uint32_t Code;
        const wchar_t* Text;
    } cases[] = {
        {0, L"0"},
        {3, L"3"},
        {259, L"259"},
        {0x7FFFFFFF, L"2147483647"},
        {0x80000000, L"0x80000000"},
        {0xC0000005, L"0xC0000005"},
        {0xC000013A, L"0xC000013A"},
        {0xFFFFFFFF, L"0xFFFFFFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExitCodeText(c.Code), c.Text) << c.Code;
    }
    EXPECT_EQ(UnfinishedEncodeText(0xC0000005),
              L"Tolvane exited before reporting the end of the encode (exit code 0xC0000005).");
}

// The countdown after a successful run counts whole seconds from 60 to 1
// and says "1 second" in its last one; at 0 the computer acts.
TEST(WindowText, TheCountdownSaysWhatComesAndInHowManySeconds) {
    const struct {
        uint32_t ElapsedMs;
        int SecondsLeft;
    } seconds[] = {
        {0, 60},    {999, 60},  {1000, 59}, {30500, 30},      {58999, 2},
        {59000, 1}, {59999, 1}, {60000, 0}, {4294967295u, 0},
    };
    for (const auto& c : seconds) {
        EXPECT_EQ(CountdownSecondsLeft(c.ElapsedMs), c.SecondsLeft) << c.ElapsedMs;
    }
    const struct {
        WhenDone Action;
        int SecondsLeft;
        const wchar_t* Text;
    } texts[] = {
        {WhenDone::ShutDown, 60,
         L"Encode completed successfully!\n\nThe computer will shut down in 60 seconds."},
        {WhenDone::ShutDown, 2,
         L"Encode completed successfully!\n\nThe computer will shut down in 2 seconds."},
        {WhenDone::ShutDown, 1,
         L"Encode completed successfully!\n\nThe computer will shut down in 1 second."},
        {WhenDone::Sleep, 60,
         L"Encode completed successfully!\n\nThe computer will go to sleep in 60 seconds."},
        {WhenDone::Sleep, 1,
         L"Encode completed successfully!\n\nThe computer will go to sleep in 1 second."},
    };
    for (const auto& c : texts) {
        EXPECT_EQ(CountdownText(c.Action, c.SecondsLeft), c.Text);
    }
    EXPECT_STREQ(ActNowButtonText(WhenDone::ShutDown), L"Shut down now");
    EXPECT_STREQ(ActNowButtonText(WhenDone::Sleep), L"Sleep now");
}

// A refusal is said with the system's own description, without the line
// break it ends with, or with the error's number where it has none.
TEST(WindowText, ARefusedSleepOrShutdownSaysWhy) {
    const struct {
        WhenDone Action;
        PowerOutcome Outcome;
        const wchar_t* Text;
    } cases[] = {
        {WhenDone::ShutDown,
         {false, 1314, L"A required privilege is not held by the client.\r\n"},
         L"The computer could not be shut down: A required privilege is not held by the client."},
        {WhenDone::Sleep,
         {false, 50, L"The request is not supported. \r\n"},
         L"The computer could not be put to sleep: The request is not supported."},
        {WhenDone::Sleep, {false, 1, L""}, L"The computer could not be put to sleep: error 1."},
        {WhenDone::ShutDown,
         {false, 1314, L"\r\n"},
         L"The computer could not be shut down: error 1314."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PowerFailureText(c.Action, c.Outcome), c.Text);
    }
}

TEST(WindowText, TheReasonToKeepAwakeNamesTheSourceFile) {
    const struct {
        const wchar_t* Path;
        const wchar_t* Reason;
    } cases[] = {
        {L"C:\\clips\\clip one.avs", L"TolvaneDrop is encoding clip one.avs"},
        {L"Z:/tmp/a.avs", L"TolvaneDrop is encoding a.avs"},
        {L"\\\\server\\share\\b.avs", L"TolvaneDrop is encoding b.avs"},
        {L"c.avs", L"TolvaneDrop is encoding c.avs"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeepAwakeReason(c.Path), c.Reason);
    }
}

// While a run goes the drop frame is hidden, so no second file can start one,
// and Stop, the status and the bar stand in its place; the options stay.
TEST(Layout, TheDropFrameIsHiddenWhileARunGoes) {
    const struct {
        Control What;
        bool Idle;
        bool Busy;
    } cases[] = {
        {Control::Opt2Pass, true, true}, {Control::OptOverwrite, true, true},
        {Control::Drop, true, false},    {Control::Stop, false, true},
        {Control::Status, false, true},  {Control::Progress, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownIn(c.What, WindowLayout::Idle), c.Idle) << static_cast<int>(c.What);
        EXPECT_EQ(ShownIn(c.What, WindowLayout::Busy), c.Busy) << static_cast<int>(c.What);
    }
}

TEST(Layout, ControlsAtNinetySixDpiAreFifteenTwipsAPixel) {
    EXPECT_EQ(TwipsToPixels(kClientTwips.Width, 96), 225);
    EXPECT_EQ(TwipsToPixels(kClientTwips.Height, 96), 209);
    const PixelRect bar = ControlRect(Control::Progress, 96);
    EXPECT_EQ(bar.Left, 8);
    EXPECT_EQ(bar.Top, 184);
    EXPECT_EQ(bar.Width, 209); // 205 inside a two-pixel sunken border
    EXPECT_EQ(bar.Height, 17);
    const PixelRect stop = ControlRect(Control::Stop, 96);
    EXPECT_EQ(stop.Left, 88);
    EXPECT_EQ(stop.Width, 49);
    EXPECT_EQ(FontHeightPixels(96), 11);
}

TEST(Layout, ScalesWithDpi) {
    const struct {
        int Dpi;
        int BarWidth;
        int Font;
    } cases[] = {{120, 261, 14}, {144, 314, 17}, {192, 418, 22}};
    for (const auto& c : cases) {
        EXPECT_EQ(ControlRect(Control::Progress, c.Dpi).Width, c.BarWidth) << c.Dpi;
        EXPECT_EQ(FontHeightPixels(c.Dpi), c.Font) << c.Dpi;
    }
}

TEST(Layout, ControlsWidenOnlyForCaptionsThatDoNotFitAndStopAtTheFramesEdge) {
    const struct {
        Control What;
        int Dpi;
        int Caption;
        int Width; // what the control gets
    } cases[] = {
        {Control::OptOverwrite, 96, 140, 149},  // fits the twips' 149: unchanged
        {Control::OptOverwrite, 96, 149, 149},  // just fits
        {Control::OptOverwrite, 96, 150, 150},  // one pixel more
        {Control::OptOverwrite, 144, 240, 240}, // the twips give 224
        {Control::OptOverwrite, 144, 400, 314}, // as far as the frame's right edge
        {Control::Opt2Pass, 192, 500, 418},
        {Control::Drop, 96, 500, 209}, // as wide as it goes already
        {Control::Status, 120, 0, 261},
    };
    for (const auto& c : cases) {
        const PixelRect twips = ControlRect(c.What, c.Dpi);
        const PixelRect fitted = FittedControlRect(c.What, c.Dpi, c.Caption);
        EXPECT_EQ(fitted.Width, c.Width) << c.Dpi << " " << c.Caption;
        EXPECT_EQ(fitted.Left, twips.Left);
        EXPECT_EQ(fitted.Top, twips.Top);
        EXPECT_EQ(fitted.Height, twips.Height);
    }
    // The widest a control gets ends where the frame ends.
    const PixelRect frame = ControlRect(Control::Drop, 144);
    const PixelRect widest = FittedControlRect(Control::OptOverwrite, 144, 10000);
    EXPECT_EQ(widest.Left + widest.Width, frame.Left + frame.Width);
}

} // namespace
