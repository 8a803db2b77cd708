// The taskbar button's states over a run, through a recording button.

#include "drop_window/core/TaskbarProgress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct RecordingButton : TaskbarButton {
    std::string Calls;
    void SetState(TaskbarState state) override {
        Calls += state == TaskbarState::Normal   ? "normal "
                 : state == TaskbarState::Paused ? "paused "
                 : state == TaskbarState::Error  ? "error "
                                                 : "none ";
    }
    void SetValue(double fraction) override {
        Calls += std::to_string(std::lround(fraction * 100)) + " ";
    }
};

TEST(TaskbarProgress, FollowsTheRunAndShowsErrorsUntilTheBoxCloses) {
    RecordingButton button;
    TaskbarProgress progress;
    progress.Attach(&button);
    progress.RunStarted();
    progress.Progress(0.25);
    progress.Progress(0.25); // unchanged: no call
    progress.Progress(-0.5);
    progress.Progress(1.7);
    progress.Progress(std::nan(""));
    progress.RunFailed();
    progress.Progress(0.9); // after the failure the bar value stays
    progress.RunEnded();
    EXPECT_EQ(button.Calls, "none normal 0 25 0 100 0 error 0 none ");
}

TEST(TaskbarProgress, PausedKeepsTheValueAndOnlyARunPauses) {
    RecordingButton button;
    TaskbarProgress progress;
    progress.Attach(&button);
    progress.RunPaused(true); // idle: nothing to pause
    progress.RunStarted();
    progress.Progress(0.25);
    progress.RunPaused(true);
    progress.RunPaused(true); // already: no call
    progress.Progress(0.5);   // lines still in the pipe move it on
    progress.RunPaused(false);
    progress.RunPaused(true);
    progress.RunFailed(); // an encoder that dies while paused
    progress.RunPaused(false);
    progress.RunEnded();
    EXPECT_EQ(button.Calls, "none normal 0 25 paused 25 50 normal 50 paused 50 error 50 none ");
}

TEST(TaskbarProgress, ALateButtonGetsTheCurrentStateAndNoButtonIsHarmless) {
    TaskbarProgress progress;
    progress.RunStarted();
    progress.Progress(0.5); // no button yet: nothing to call
    RecordingButton button;
    progress.Attach(&button);
    EXPECT_EQ(button.Calls, "normal 50 ");
    progress.Attach(nullptr);
    progress.RunEnded();
    EXPECT_EQ(button.Calls, "normal 50 ");
}

} // namespace
