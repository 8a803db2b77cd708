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

// The tool's kernel handles and GDI objects at one moment.
struct Counts {
    int Handles = 0;
    int Gdi = 0;
    bool operator==(const Counts& other) const {
        return Handles == other.Handles && Gdi == other.Gdi;
    }
};

std::string Text(const std::vector<Counts>& counts, int Counts::*which) {
    std::string text;
    for (const Counts& c : counts) {
        text += std::to_string(c.*which) + " ";
    }
    return text;
}

TEST_F(WindowLeakTest, TwentyFourRunsInARowLeaveNoHandleOrGdiObjectBehind) {
    // Rounds of the four kinds of run, counted after each round. The first
    // rounds set up what the process then keeps: the first run of each kind
    // (a box's icon, a loaded library), and six GDI objects that Wine makes
    // once, at a moment that varies from session to session: in each of the
    // twelve sessions measured they had come by the end of the second round
    // (by the 8th run at the latest). So three rounds warm up, one more than
    // was ever needed, and after them the counts must stay exactly where the
    // warm-up left them: a leak changes them whether it grows every round,
    // every other round or once.
    constexpr int kinds = static_cast<int>(Ending::Count);
    constexpr int warmUpRounds = 3;
    constexpr int rounds = 6;
    const auto now = [&] { return Counts{probe_.HandleCount(), probe_.GdiObjectCount()}; };
    std::vector<Counts> counts;
    for (int round = 0; round < rounds; ++round) {
        for (int kind = 0; kind < kinds; ++kind) {
            const int run = round * kinds + kind + 1;
            SCOPED_TRACE("run " + std::to_string(run));
            ASSERT_TRUE(RunOnce(tool_, run, static_cast<Ending>(kind)));
        }
        // Wine's own helpers (the threads behind a drop's data object, say)
        // may hold a handle for a moment after a run; a leaked one stays. So
        // the warm-up's counts are taken once they hold still, and a later
        // round's once they are back at them, or at the time-out.
        Counts settled = now();
        if (round < warmUpRounds) {
            WaitUntil([&] {
                const Counts before = settled;
                ::Sleep(300);
                settled = now();
                return settled == before;
            });
        } else {
            WaitUntil([&] { return (settled = now()) == counts[warmUpRounds - 1]; }, 5000);
        }
        counts.push_back(settled);
    }
    std::printf("after each round: kernel handles %s, GDI objects %s\n",
                Text(counts, &Counts::Handles).c_str(), Text(counts, &Counts::Gdi).c_str());
    ASSERT_EQ(counts.size(), static_cast<std::size_t>(rounds));
    const Counts warm = counts[warmUpRounds - 1];
    for (int round = warmUpRounds; round < rounds; ++round) {
        EXPECT_EQ(counts[round].Handles, warm.Handles)
            << "kernel handles after round " << round + 1 << " (of 4 runs each); after each "
            << "round: " << Text(counts, &Counts::Handles);
        EXPECT_EQ(counts[round].Gdi, warm.Gdi)
            << "GDI objects after round " << round + 1
            << " (of 4 runs each); after each round: " << Text(counts, &Counts::Gdi);
    }
}

} // namespace
