#include "drop_window/core/RunLifecycle.h"

const wchar_t kCloseQuestion[] = L"An encode is running. Stop it and close TolvaneDrop?";
const wchar_t kLeaveRunningQuestion[] =
    L"Tolvane has not stopped yet. Close TolvaneDrop anyway and leave it running?";

namespace {

bool IsRunning(RunState state) {
    return state == RunState::Running || state == RunState::Stopping || state == RunState::Closing;
}

} // namespace

bool RunLifecycle::AcceptsDrop() const {
    // A run started while a box is open would live inside the box's loop,
    // with Stop out of reach.
    return (state_ == RunState::Idle || state_ == RunState::StartPending) && openBoxes_ == 0;
}

WindowAction RunLifecycle::Drop(std::size_t fileCount) {
    if (!AcceptsDrop() || fileCount != 1) {
        return WindowAction::None;
    }
    state_ = RunState::StartPending; // a second drop before the timer replaces the first
    return WindowAction::ArmStartTimer;
}

WindowAction RunLifecycle::StartTimerFired() {
    if (openBoxes_ > 0 && state_ == RunState::StartPending) {
        return WindowAction::KeepStartTimer;
    }
    if (state_ != RunState::StartPending) {
        return WindowAction::StopStartTimer;
    }
    state_ = RunState::Running;
    stopped_ = false;
    return WindowAction::StartRun;
}

WindowAction RunLifecycle::Stop() {
    if (!IsRunning(state_)) {
        return WindowAction::None;
    }
    // Even a Stop that cannot reach the encoder's window yet, or reaches it
    // late, is the user's: its end is no surprise and no failure.
    stopped_ = true;
    return RequestClose();
}

WindowAction RunLifecycle::RequestClose() {
    if (paused_) {
        paused_ = false;
        return WindowAction::ResumeAndRequestEncoderClose;
    }
    return WindowAction::RequestEncoderClose;
}

bool RunLifecycle::AllowsSessionEnd(bool critical) const {
    return critical || !IsRunning(state_);
}

bool RunLifecycle::CanPause() const {
    return state_ == RunState::Running || state_ == RunState::Stopping;
}

WindowAction RunLifecycle::PauseToggled() {
    if (!CanPause()) {
        return WindowAction::None;
    }
    paused_ = !paused_;
    return paused_ ? WindowAction::PauseEncoder : WindowAction::ResumeEncoder;
}

WindowAction RunLifecycle::LowPriorityToggled() {
    lowPriority_ = !lowPriority_;
    return IsRunning(state_) ? WindowAction::ApplyPriority : WindowAction::None;
}

WindowAction RunLifecycle::CloseRequested() {
    if (state_ == RunState::Closed) {
        return WindowAction::None;
    }
    if (openBoxes_ > 0) {
        closeRemembered_ = true;
        return WindowAction::None;
    }
    switch (state_) {
    case RunState::Running:
    case RunState::Stopping:
        question_ = Question::Close;
        return WindowAction::AskCloseQuestion;
    case RunState::Closing:
        question_ = Question::LeaveRunning;
        return WindowAction::AskLeaveRunning;
    default:
        state_ = RunState::Closed;
        return WindowAction::DestroyWindow;
    }
}

WindowAction RunLifecycle::SessionEnding() {
    if (state_ == RunState::Closed) {
        return WindowAction::None;
    }
    const bool running = IsRunning(state_);
    state_ = RunState::Closed;
    return running ? RequestClose() : WindowAction::DestroyWindow;
}

void RunLifecycle::BoxOpened() {
    ++openBoxes_;
}

WindowAction RunLifecycle::BoxClosed() {
    if (openBoxes_ > 0) {
        --openBoxes_;
    }
    if (openBoxes_ > 0 || !closeRemembered_) {
        return WindowAction::None;
    }
    closeRemembered_ = false;
    return CloseRequested();
}

WindowAction RunLifecycle::QuestionAnswered(bool yes) {
    if (openBoxes_ > 0) {
        --openBoxes_;
    }
    // A close request that came while the question was open asked the same.
    closeRemembered_ = false;
    const Question question = question_;
    question_ = Question::None;
    if (!yes) {
        return WindowAction::None;
    }
    if (question == Question::Close &&
        (state_ == RunState::Running || state_ == RunState::Stopping)) {
        state_ = RunState::Closing;
        closeDelivered_ = false;
        return RequestClose();
    }
    if (question == Question::LeaveRunning && state_ == RunState::Closing) {
        state_ = RunState::Closed;
        return WindowAction::DestroyWindow;
    }
    return WindowAction::None;
}

WindowAction RunLifecycle::CloseRequestSent(bool delivered) {
    if (state_ == RunState::Closed) {
        return WindowAction::DestroyWindow; // the session ends: the request went, now the window
    }
    if (!delivered) {
        return WindowAction::None; // Stop before INIT does nothing; closing tries again
    }
    if (state_ == RunState::Running) {
        state_ = RunState::Stopping;
    } else if (state_ == RunState::Closing) {
        closeDelivered_ = true;
    }
    return WindowAction::None;
}

WindowAction RunLifecycle::Poll() {
    return state_ == RunState::Closing && !closeDelivered_ ? WindowAction::RequestEncoderClose
                                                           : WindowAction::None;
}

WindowAction RunLifecycle::RunFinished() {
    paused_ = false; // the encoder is gone, or let go
    switch (state_) {
    case RunState::Running:
    case RunState::Stopping:
        state_ = RunState::Idle;
        return WindowAction::None;
    case RunState::Closing:
    case RunState::Closed:
        state_ = RunState::Closed;
        return WindowAction::DestroyWindow;
    default:
        return WindowAction::None;
    }
}
