// Running out of memory in the middle of a run, in the real window: the
// tool's free address space is taken from outside (MemorySqueeze.h) while the
// encoder sends one long unfinished line, whose buffer soon needs a block too
// large for the tool's heap. The run must end through its Error box, and the
// program must go on as before once the memory is back.

#include "DesktopDriver.h"
#include "EncodeRuns.h"
#include "MemorySqueeze.h"
#include "TextConversion.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(WindowMemoryTest, RunningOutOfMemoryDuringARunEndsItWithAnErrorBoxAndTheToolGoesOn) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    // The long line waits for the squeeze. Wine shows all of a write as
    // waiting in the pipe, so the tool's first read already wants a 1 MB
    // buffer; a pipe that hands it out in smaller pieces makes the unfinished
    // line's buffer grow past the 512 KiB that the heap can no longer give.
    ASSERT_TRUE(StartRun(tool,
                         "write VERSION 1 0 :1\nwait-file go\nrepeat 1000000 x\nsleep 600000\n",
                         L"Tolvane v1"));
    {
        MemorySqueeze squeeze(tool.Process());
        ASSERT_EQ(squeeze.Unusable(), "");
        ASSERT_TRUE(squeeze.Squeeze()) << squeeze.Failure();
        std::printf("Reserved %.1f MB of the tool's address space in %u regions.\n",
                    static_cast<double>(squeeze.ReservedBytes()) / (1 << 20),
                    static_cast<unsigned>(squeeze.ReservedRegions()));
        tool.WriteFile(L"go", "");

        const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId());
        ASSERT_TRUE(box) << (tool.HasExited() ? "the tool has ended" : "no box");
        EXPECT_EQ(box.Title, L"Error");
        EXPECT_EQ(box.Text, L"Not enough memory for the encoder's output.");
        squeeze.Release();
        ASSERT_TRUE(PressBoxButton(box, IDOK));
    }

    // The run has ended: its encoder lost its pipe, and the window is idle.
    EXPECT_TRUE(tool.WaitForIdle()) << tool.VisibleControls();
    EXPECT_TRUE(WaitUntil([&] { return tool.RunningEncoders().empty(); }));
    EXPECT_TRUE(NoBoxShows(tool));

    // The next run goes through to its end.
    ASSERT_TRUE(DropScript(tool, L"short.avs",
                           "write VERSION 1 0 :1\nwrite ENC_START 1 10\nwrite PASS_START\n"
                           "write PROGRESS 10 2048 25 0\nwrite PASS_END\nwrite ENC_END\n"));
    const MessageBoxInfo done = WaitForMessageBox(tool.ProcessId());
    ASSERT_TRUE(done) << (tool.HasExited() ? "the tool has ended" : "no box");
    EXPECT_EQ(done.Title, L"Done");
    EXPECT_EQ(done.Text, L"Encode completed successfully!");
    ASSERT_TRUE(PressBoxButton(done, IDOK));
    EXPECT_TRUE(tool.WaitForIdle()) << tool.VisibleControls();
    EXPECT_FALSE(tool.HasExited());
}

} // namespace
