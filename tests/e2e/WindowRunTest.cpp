// Encode runs in the real window against the scripted stand-in encoder: the
// two layouts, the status texts and the bar's pixels on the screen through a
// two-pass run, the Done box, and the Error box for messages that break the run.

#include "DesktopDriver.h"
#include "DragFiles.h"
#include "EncodeRuns.h"
#include "TextConversion.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kSolid = RGB(200, 200, 210);
constexpr int kFadeEndGreen = 120;
constexpr int kFadeEndBlue = 180;

// Column i of the fade: t = i / width in single precision, each channel the
// end value times t rounded half to even.
COLORREF FadeColumn(int column, int width) {
    volatile float t = static_cast<float>(column) / static_cast<float>(width);
    volatile float green = kFadeEndGreen * t;
    volatile float blue = kFadeEndBlue * t;
    return RGB(0, static_cast<int>(std::nearbyint(green)), static_cast<int>(std::nearbyint(blue)));
}

// The first pixel that differs from `done` fade columns followed by the solid
// colour, or "" when the whole bar is right.
std::string FirstWrongBarPixel(const ScreenImage& bar, int done) {
    for (int y = 0; y < bar.Height; ++y) {
        for (int x = 0; x < bar.Width; ++x) {
            const COLORREF expected = x < done ? FadeColumn(x, bar.Width) : kSolid;
            if (bar.At(x, y) != expected) {
                return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                       ColorText(bar.At(x, y)) + ", expected " + ColorText(expected);
            }
        }
    }
    return "";
}

TEST(WindowRunTest, IdleAndBusyLayoutsShowTheirControls) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    wchar_t caption[64] = {};
    ::GetWindowTextW(tool.Window(), caption, 64);
    EXPECT_STREQ(caption, L"TolvaneDrop v0.4.0");
    EXPECT_EQ(tool.VisibleControls(), "chkOpt_2Pass chkOpt_Overwrite fraDrop");
    EXPECT_EQ(tool.FocusedControl(), tool.Controls().TwoPass);

    ASSERT_TRUE(DropScript(tool, L"clip.avs", "window\nwrite VERSION 1 0 :1\nwait-close\n"));
    ASSERT_TRUE(tool.WaitForBusy()) << tool.VisibleControls();
    // VERSION comes after INIT: from here on Stop reaches the encoder.
    ASSERT_TRUE(
        WaitUntil([&] { return tool.StatusText().find(L"Tolvane v1") != std::wstring::npos; }));

    // The busy controls stand inside the area of the hidden frame.
    RECT frame{};
    ::GetWindowRect(tool.Controls().Drop, &frame);
    for (HWND control : {tool.Controls().Stop, tool.Controls().Status, tool.Controls().Progress}) {
        RECT place{};
        ::GetWindowRect(control, &place);
        RECT both{};
        ::IntersectRect(&both, &place, &frame);
        EXPECT_TRUE(::EqualRect(&both, &place))
            << "a control of the busy layout lies outside the frame";
    }

    // The options stay usable during a run.
    ASSERT_TRUE(ClickCentreOf(tool.Controls().TwoPass));
    EXPECT_TRUE(WaitUntil([&] { return tool.IsChecked(tool.Controls().TwoPass); }));
    EXPECT_TRUE(tool.IsBusy()) << tool.VisibleControls();

    ASSERT_TRUE(ClickCentreOf(tool.Controls().Stop));
    EXPECT_TRUE(tool.WaitForIdle()) << tool.VisibleControls();
    EXPECT_TRUE(tool.IsChecked(tool.Controls().TwoPass));
}

// Every ERROR opens a box that holds the run's loop until it is answered, so
// each checkpoint below is a still picture of the window between two messages.
TEST(WindowRunTest, ATwoPassRunShowsEachStateInTheStatusBoxAndOnTheBar) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(DropScript(tool, L"two pass.avs",
                           "write ERROR :Checkpoint: started\n"
                           "write VERSION 1 0 :2.5 (scripted)\n"
                           "write ERROR :Checkpoint: version\n"
                           "window\n"
                           "write ENC_START 2 1000\n"
                           "write PASS_START\n"
                           "write PROGRESS 455 12940000 29.97 65000\n"
                           "write ERROR :Checkpoint: first pass under way\n"
                           "write PROGRESS 1000 25000000 30 33000\n"
                           "write PASS_END\n"
                           "write ERROR :Checkpoint: first pass done\n"
                           "write PASS_START\n"
                           "write PROGRESS 750 1536 25 3723000\n"
                           "write ERROR :Checkpoint: second pass under way\n"
                           "write PASS_END\n"
                           "write ERROR :Checkpoint: second pass done\n"
                           "write ENC_END\n"));

    struct Checkpoint {
        const wchar_t* Name;
        const wchar_t* Status;
        int DoneColumns; // of the 205 columns of the bar at 96 DPI
    };
    const Checkpoint checkpoints[] = {
        {L"started", L"\r\n\r\nWaiting for Tolvane to start...", 0},
        {L"version", L"\r\n\r\nTolvane v2.5 (scripted)\r\nWaiting for compressor selection.", 0},
        // 455 of 2 x 1000 frames: 0.2275 of 205 columns is 46.6.
        {L"first pass under way",
         L"\r\nPass 1/2 (45.5%)\r\nFrame 455/1000 (29.97 FPS)\r\nSize: 12.34 MB\r\nETA 0:01:05",
         47},
        // 0.5 of 205 is 102.5, which rounds to the even 102.
        {L"first pass done", L"\r\n\r\nPass 1/2\r\nComplete", 102},
        // 1750 of 2000 frames: 179.4 columns.
        {L"second pass under way",
         L"\r\nPass 2/2 (75%)\r\nFrame 750/1000 (25 FPS)\r\nSize: 1.5 KB\r\nETA 1:02:03", 179},
        {L"second pass done", L"\r\n\r\nPass 2/2\r\nComplete", 205},
    };
    for (const Checkpoint& checkpoint : checkpoints) {
        SCOPED_TRACE(Narrow(checkpoint.Name));
        const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId());
        ASSERT_TRUE(box);
        EXPECT_EQ(box.Title, L"Error");
        ASSERT_EQ(box.Text, std::wstring(L"Checkpoint: ") + checkpoint.Name);
        MoveBoxAside(box);

        EXPECT_TRUE(tool.IsBusy()) << tool.VisibleControls();
        EXPECT_EQ(tool.StatusText(), checkpoint.Status);
        const RECT bar = ClientRectOnScreen(tool.Controls().Progress);
        ASSERT_EQ(bar.right - bar.left, 205);
        std::string wrong;
        // The screen follows once the window has repainted where the box was.
        EXPECT_TRUE(WaitUntil([&] {
            wrong = FirstWrongBarPixel(CaptureScreen(bar), checkpoint.DoneColumns);
            return wrong.empty();
        })) << wrong;
        ASSERT_TRUE(PressBoxButton(box, IDOK));
    }

    const MessageBoxInfo done = WaitForMessageBox(tool.ProcessId());
    ASSERT_TRUE(done);
    EXPECT_EQ(done.Title, L"Done");
    EXPECT_EQ(done.Text, L"Encode completed successfully!");
    // The window is back to idle behind the box.
    EXPECT_TRUE(tool.IsIdle()) << tool.VisibleControls();
    ASSERT_TRUE(PressBoxButton(done, IDOK));
    EXPECT_TRUE(NoBoxShows(tool));
}

// A flood of 100,000 pairs of lines in 4 KiB writes, as fast as the tool takes
// them: every PASS_START reaches the run's counters, and the box after the
// flood shows the status as at its line.
TEST(WindowRunTest, EveryLineOfAFloodReachesTheRunInOrder) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(DropScript(tool, L"flood.avs",
                           "write ENC_START 100000 1\n"
                           "flood 100000 PASS_START\\r\\nPROGRESS 1 {i} 25 0\n"
                           "write PASS_END\n"
                           "write ERROR :Checkpoint: flood done\n"
                           "write ENC_END\n"));
    const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId());
    ASSERT_TRUE(box);
    EXPECT_EQ(box.Text, L"Checkpoint: flood done");
    EXPECT_EQ(tool.StatusText(), L"\r\n\r\nPass 100000/100000\r\nComplete");
    ASSERT_TRUE(PressBoxButton(box, IDOK));
    const MessageBoxInfo done = WaitForMessageBox(tool.ProcessId());
    ASSERT_TRUE(done);
    EXPECT_EQ(done.Title, L"Done");
    ASSERT_TRUE(PressBoxButton(done, IDOK));
    EXPECT_TRUE(NoBoxShows(tool));
}

// A box opened by ERROR may stay open all night: the encoder goes on writing
// meanwhile, 4.8 MB of it here, and exits; once the box is answered, what it
// wrote is handled in order, and the run ends as it would have.
TEST(WindowRunTest, TheEncoderGoesOnWhileABoxIsOpenAndItsOutputIsHandledAfter) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(DropScript(tool, L"overnight.avs",
                           "write ENC_START 1 120000\n"
                           "write PASS_START\n"
                           "write PROGRESS 1 1 25 0\n"
                           "write ERROR :Disk nearly full\n"
                           "flood 120000 PROGRESS {i} 12940000 29.97 65000\n"
                           "write ERROR :Checkpoint: flood done\n"
                           "write PASS_END\n"
                           "write ENC_END\n"));
    const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId());
    ASSERT_TRUE(box);
    EXPECT_EQ(box.Text, L"Disk nearly full");
    EXPECT_TRUE(WaitUntil([&] { return tool.RunningEncoders().empty(); }))
        << "the encoder waited for the box";
    // Still the picture at the ERROR line: nothing kept is handled under the box.
    EXPECT_EQ(tool.StatusText().substr(0, 31), L"\r\nPass 1/1 (0%)\r\nFrame 1/120000");
    ASSERT_TRUE(PressBoxButton(box, IDOK));
    const MessageBoxInfo checkpoint = WaitForMessageBox(tool.ProcessId());
    ASSERT_TRUE(checkpoint);
    EXPECT_EQ(checkpoint.Text, L"Checkpoint: flood done");
    EXPECT_EQ(tool.StatusText(), L"\r\nPass 1/1 (100%)\r\nFrame 120000/120000 (29.97 FPS)\r\n"
                                 L"Size: 12.34 MB\r\nETA 0:01:05");
    ASSERT_TRUE(PressBoxButton(checkpoint, IDOK));
    const MessageBoxInfo done = WaitForMessageBox(tool.ProcessId());
    ASSERT_TRUE(done);
    EXPECT_EQ(done.Title, L"Done");
    ASSERT_TRUE(PressBoxButton(done, IDOK));
    EXPECT_TRUE(NoBoxShows(tool));
}

// The system menu's loop and a move by the caption are the system's own,
// where no poll of the run comes: the encoder goes on there all the same, its
// output kept as under a box and handled once the loop has ended.
TEST(WindowRunTest, TheEncoderGoesOnWhileTheSystemMenuIsOpenOrTheWindowMoves) {
    const struct {
        const char* Name;
        WPARAM Command;
        LPARAM Key;
        DWORD Flag; // of the tool's thread while its loop runs
        UINT EndMessage;
        WPARAM EndKey;
    } loops[] = {{"the system menu", SC_KEYMENU, L' ', GUI_INMENUMODE, WM_CANCELMODE, 0},
                 {"a move", SC_MOVE, 0, GUI_INMOVESIZE, WM_KEYDOWN, VK_RETURN}};
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.Name);
        ToolSession tool;
        ASSERT_EQ(tool.StartFailure(), "");
        ASSERT_TRUE(StartRun(tool,
                             "write ENC_START 1 120000\nwrite PASS_START\nwrite PROGRESS 1 1 25 0\n"
                             "wait-file go\n"
                             "flood 120000 PROGRESS {i} 12940000 29.97 65000\n"
                             "write PASS_END\nwrite ENC_END\n",
                             L"Frame 1/120000"));
        const DWORD thread = ::GetWindowThreadProcessId(tool.Window(), nullptr);
        const auto inLoop = [&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return ::GetGUIThreadInfo(thread, &info) && (info.flags & loop.Flag) != 0;
        };
        ASSERT_TRUE(BringToFront(tool.Window()));
        ::PostMessageW(tool.Window(), WM_SYSCOMMAND, loop.Command, loop.Key);
        ASSERT_TRUE(WaitUntil(inLoop)) << "the loop did not start";
        tool.WriteFile(L"go", "");
        // 4.8 MB, many times what the pipe holds.
        EXPECT_TRUE(WaitUntil([&] { return tool.RunningEncoders().empty(); }))
            << "the encoder waited for the loop";
        EXPECT_TRUE(inLoop()) << "the loop ended before the encoder";
        EXPECT_EQ(tool.StatusText().substr(0, 31), L"\r\nPass 1/1 (0%)\r\nFrame 1/120000")
            << "a poll came within the loop";
        // The menu ends as when another window takes the foreground; the move
        // loop reads its keys from the thread's queue.
        ::PostMessageW(tool.Window(), loop.EndMessage, loop.EndKey, 0);
        ASSERT_TRUE(WaitUntil([&] { return !inLoop(); })) << "the loop stays";
        const MessageBoxInfo done = WaitForMessageBox(tool.ProcessId());
        ASSERT_TRUE(done);
        EXPECT_EQ(done.Title, L"Done");
        EXPECT_EQ(tool.StatusText(), L"\r\n\r\nPass 1/1\r\nComplete");
        ASSERT_TRUE(PressBoxButton(done, IDOK));
        ASSERT_TRUE(tool.WaitForIdle());
    }
}

// One window, one run after the other: each run starts from fresh counters.
TEST(WindowRunTest, AMalformedMessageEndsTheRunWithAnErrorBoxAndNoDoneBox) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    struct Case {
        const char* What;
        const char* Script;
        const wchar_t* BadLine;
    };
    const Case cases[] = {
        {"an argument is missing", "write ENC_START 1 100\nwrite VERSION 1 0\nwrite ENC_END\n",
         L"VERSION 1 0"},
        // Only a division by zero if the last run's frame count was cleared.
        {"progress before the start of the encode",
         "write PROGRESS 10 2048 25 4000\nwrite ENC_END\n", L"PROGRESS 10 2048 25 4000"},
        {"a number that is none", "write ENC_START 2 many\nwrite ENC_END\n", L"ENC_START 2 many"},
        // The whole description, to its end, with the NUL shown.
        {"a line that holds a NUL",
         "write ENC_START 1 10\nwrite PROGRESS 1\\x00 2 3 4\nwrite ENC_END\n",
         L"in the encoder's message \"PROGRESS 1\\x00 2 3 4\"."},
        {"a line that grows past 1 MiB", "repeat 1100000 x\nwrite ENC_END\n",
         L"The encoder sent a line that grew past 1 MiB without CR LF, beginning \"xxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(DropScript(tool, L"bad.avs", std::string("window\n") + c.Script));
        const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId());
        ASSERT_TRUE(box);
        EXPECT_EQ(box.Title, L"Error");
        // The description says which message was at fault.
        EXPECT_NE(box.Text.find(c.BadLine), std::wstring::npos) << Narrow(box.Text);
        ASSERT_TRUE(PressBoxButton(box, IDOK));
        EXPECT_TRUE(tool.WaitForIdle()) << tool.VisibleControls();
        ASSERT_TRUE(NoBoxShows(tool));
    }
}

} // namespace
