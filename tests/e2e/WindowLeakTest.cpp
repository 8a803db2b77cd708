// Many runs in one window leave no kernel handle or GDI object behind. Wine 8
// answers 0 to GetProcessHandleCount and GetGuiResources, so the tool's
// handles and GDI objects are counted from outside instead (RemoteProbe.h).

#include "DesktopDriver.h"
#include "EncodeRuns.h"
#include "RemoteProbe.h"
#include "TextConversion.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 20;

// The tool, and the probe that counts its handles and GDI objects from outside.
class WindowLeakTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(tool_.StartFailure(), "");
        ASSERT_EQ(probe_.Unusable(), "");
    }

    const ToolSession tool_;
    const RemoteProbe probe_{tool_.Process()};
};

TEST_F(WindowLeakTest, TheCountsSeeADeliberateLeakAndTheProbeLeavesNothingItself) {
    ASSERT_TRUE(tool_.Responds());

    const int handles = probe_.HandleCount();
    const int gdi = probe_.GdiObjectCount();
    const uintptr_t leakedHandle = probe_.LeakHandle();
    const uint32_t leakedBrush = probe_.LeakBrush();
    ASSERT_NE(leakedHandle, 0u);
    ASSERT_NE(leakedBrush, 0u);
    EXPECT_EQ(probe_.HandleCount(), handles + 1);
    EXPECT_EQ(probe_.GdiObjectCount(), gdi + 1);

    probe_.ReleaseHandle(leakedHandle);
    probe_.ReleaseBrush(leakedBrush);
    // Wine's own helpers (the threads behind a drop's data object, say) may
    // hold a handle for a moment after a run; a leaked one never goes away.
    WaitUntil([&] { return probe_.HandleCount() == handles && probe_.GdiObjectCount() == gdi; },
              10000);
    EXPECT_EQ(probe_.HandleCount(), handles);
    EXPECT_EQ(probe_.GdiObjectCount(), gdi);
}

// The ways a run ends, taken in turn.
enum class Ending { Completes, BreaksOnAMalformedMessage, IsStopped, EndsUnfinished, Count };

::testing::AssertionResult RunOnce(const ToolSession& tool, int run, Ending ending) {
    const char* scripts[] = {
        "write VERSION 1 0 :1\nwrite ENC_START 2 10\n"
        "write PASS_START\nwrite PROGRESS 5 2048 25 100\nwrite PASS_END\n"
        "write PASS_START\nwrite PROGRESS 5 4096 25 50\nwrite PASS_END\nwrite ENC_END\n",
        "write ENC_START 1 10\nwrite PROGRESS 5 lots 25 100\nwrite ENC_END\n",
        "window\nwrite VERSION 1 0 :1\nwrite ENC_START 1 10\nwrite PASS_START\nwait-close\n",
        "write VERSION 1 0 :1\nwrite ENC_START 1 10\nwrite PASS_START\nwrite PROGRESS 3 100 25 "
        "100\n",
    };
    const std::wstring source = tool.WriteScript(L"run " + std::to_wstring(run) + L".avs",
                                                 scripts[static_cast<int>(ending)]);
    tool.ForgetRecord();
    const ::testing::AssertionResult dropped = DropFiles(tool, {source});
    if (!dropped) {
        return dropped;
    }
    // The run starts from a timer after the drop; until its encoder has
    // started, the idle window says nothing about this run.
    std::string commandLine;
    if (!tool.WaitForRecord(commandLine) || commandLine.find(Narrow(source)) == std::string::npos) {
        return ::testing::AssertionFailure() << "the encoder did not start on " << Narrow(source);
    }

    if (ending != Ending::IsStopped) {
        const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId());
        const wchar_t* title = ending == Ending::Completes ? L"Done" : L"Error";
        if (!box || box.Title != title) {
            return ::testing::AssertionFailure() << "no box titled " << Narrow(title);
        }
        if (!PressBoxButton(box, IDOK)) {
            return ::testing::AssertionFailure() << "the box does not close";
        }
    } else {
        if (!WaitUntil(
                [&] { return tool.StatusText().find(L"Tolvane v1") != std::wstring::npos; }) ||
            !ClickCentreOf(tool.Controls().Stop)) {
            return ::testing::AssertionFailure() << "cannot press Stop";
        }
    }
    if (!tool.WaitForIdle()) {
        return ::testing::AssertionFailure()
               << "the window does not return to idle: " << tool.VisibleControls();
    }
    const ::testing::AssertionResult noBox = NoBoxShows(tool);
    if (!noBox) {
        return noBox;
    }
    if (!WaitUntil([&] { return tool.RunningEncoders().empty(); })) {
        return ::testing::AssertionFailure() << "the encoder does not exit";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(WindowLeakTest, TwentyRunsInARowLeaveNoHandleOrGdiObjectBehind) {
    // The first run of each kind may set up what the process then keeps (a
    // box's icon, a loaded library), and Wine sets up some things once, late
    // and at its own moment. A leak grows in every round of the four kinds;
    // such a one-off grows one round only. So the counts after the rounds
    // must have stopped growing by the end.
    constexpr int kinds = static_cast<int>(Ending::Count);
    std::vector<int> handles;
    std::vector<int> gdi;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        ASSERT_TRUE(RunOnce(tool_, run + 1, static_cast<Ending>(run % kinds)));
        if ((run + 1) % kinds == 0 && run + 1 > kinds) {
            handles.push_back(probe_.HandleCount());
            gdi.push_back(probe_.GdiObjectCount());
        }
    }
    ASSERT_GE(handles.size(), 3u);
    auto stoppedGrowing = [](const std::vector<int>& counts) {
        const std::size_t n = counts.size();
        return counts[n - 1] <= counts[n - 2] || counts[n - 2] <= counts[n - 3];
    };
    auto text = [](const std::vector<int>& counts) {
        std::string result;
        for (int count : counts) {
            result += std::to_string(count) + " ";
        }
        return result;
    };
    EXPECT_TRUE(stoppedGrowing(handles)) << "kernel handles after each round: " << text(handles);
    EXPECT_TRUE(stoppedGrowing(gdi)) << "GDI objects after each round: " << text(gdi);
    std::printf("after each round from the second: kernel handles %s, GDI objects %s\n",
                text(handles).c_str(), text(gdi).c_str());
}

} // namespace
