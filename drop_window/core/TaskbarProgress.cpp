#include "drop_window/core/TaskbarProgress.h"

#include <cmath>

void TaskbarProgress::Attach(TaskbarButton* button) {
    button_ = button;
    Show();
}

void TaskbarProgress::RunStarted() {
    state_ = TaskbarState::Normal;
    fraction_ = 0;
    Show();
}

void TaskbarProgress::Progress(double fraction) {
    if (!Busy()) {
        return;
    }
    const double clamped = std::isnan(fraction) ? 0
                           : fraction < 0       ? 0
                           : fraction > 1       ? 1
                                                : fraction;
    if (clamped == fraction_) {
        return; // a burst of equal values costs the taskbar nothing
    }
    fraction_ = clamped;
    if (button_ != nullptr) {
        button_->SetValue(fraction_);
    }
}

void TaskbarProgress::RunPaused(bool paused) {
    const TaskbarState state = paused ? TaskbarState::Paused : TaskbarState::Normal;
    if (!Busy() || state == state_) {
        return;
    }
    state_ = state;
    Show();
}

void TaskbarProgress::RunFailed() {
    state_ = TaskbarState::Error;
    Show();
}

void TaskbarProgress::RunEnded() {
    state_ = TaskbarState::NoProgress;
    fraction_ = 0;
    Show();
}

void TaskbarProgress::Show() {
    if (button_ == nullptr) {
        return;
    }
    button_->SetState(state_);
    if (state_ != TaskbarState::NoProgress) {
        button_->SetValue(fraction_);
    }
}
