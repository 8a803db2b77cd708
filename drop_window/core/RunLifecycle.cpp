#include "drop_window/core/RunLifecycle.h"

#include <utility>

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

RunAction RunLifecycle::Drop(std::size_t fileCount) {
    if (!AcceptsDrop() || fileCount != 1) {
        return RunAction::None;
    }
    state_ = RunState::StartPending; // a second drop before the timer replaces the first
    return RunAction::ArmStartTimer;
}

RunAction RunLifecycle::StartTimerFired() {
    if (openBoxes_ > 0 && state_ == RunState::StartPending) {
        // The timer stays armed: it fires again, and the run starts once the
        // boxes are answered.
        return RunAction::None;
    }
    if (state_ != RunState::StartPending) {
        return RunAction::CancelStartTimer;
    }
    state_ = RunState::Running;
    encoderGone_ = false;
    stopped_ = false;
    stopSent_ = false;
    finishedWith_ = WhenDone::Nothing;
    return RunAction::StartRun;
}

RunAction RunLifecycle::Stop() {
    if (!IsRunning(state_)) {
        return RunAction::None;
    }
    // Its mark waits for the request to be taken: a Stop that reached nobody
    // (before INIT) changes nothing, and explains nothing of the encoder's end.
    stopSent_ = true;
    return RequestClose();
}

RunAction RunLifecycle::RequestClose() {
    resumedForQuery_ = false;
    if (paused_) {
        paused_ = false;
        return RunAction::ResumeAndRequestEncoderClose;
    }
    return RunAction::RequestEncoderClose;
}

bool RunLifecycle::AllowsSessionEnd(bool critical) const {
    return critical || !IsRunning(state_) || encoderGone_;
}

bool RunLifecycle::CanPause() const {
    return (state_ == RunState::Running || state_ == RunState::Stopping) && !encoderGone_;
}

void RunLifecycle::EncoderExited() {
    if (IsRunning(state_)) {
        encoderGone_ = true;
        paused_ = false; // nothing is held any more
        resumedForQuery_ = false;
    }
}

RunAction RunLifecycle::PauseToggled() {
    if (!CanPause()) {
        return RunAction::None;
    }
    paused_ = !paused_;
    resumedForQuery_ = false; // unchecked: it runs for the user now, and stays so
    return paused_ ? RunAction::PauseEncoder : RunAction::ResumeEncoder;
}

RunAction RunLifecycle::LowPriorityToggled() {
    lowPriority_ = !lowPriority_;
    return IsRunning(state_) ? RunAction::ApplyPriority : RunAction::None;
}

bool RunLifecycle::CanChooseWhenDone(WhenDone choice) const {
    // A run that a Stop or the tool's close ends has no success to follow.
    if (state_ == RunState::Stopping || state_ == RunState::Closing || state_ == RunState::Closed) {
        return false;
    }
    return choice != WhenDone::Sleep || sleepAvailable_;
}

RunAction RunLifecycle::WhenDoneChosen(WhenDone choice) {
    if (CanChooseWhenDone(choice)) {
        whenDone_ = whenDone_ == choice ? WhenDone::Nothing : choice;
    }
    return RunAction::None; // nothing happens before the run's end
}

RunAction RunLifecycle::CloseRequested() {
    if (state_ == RunState::Closed) {
        return RunAction::None;
    }
    if (countdownOpen_) {
        // Nobody is to come back to a computer that went off as the tool closed.
        closeRemembered_ = true;
        return RunAction::CancelCountdown;
    }
    if (openBoxes_ > 0) {
        closeRemembered_ = true;
        return RunAction::None;
    }
    switch (state_) {
    case RunState::Running:
    case RunState::Stopping:
        question_ = Question::Close;
        return RunAction::AskCloseQuestion;
    case RunState::Closing:
        question_ = Question::LeaveRunning;
        return RunAction::AskLeaveRunning;
    default:
        state_ = RunState::Closed;
        return RunAction::DestroyWindow;
    }
}

RunAction RunLifecycle::SessionEnding() {
    if (state_ == RunState::Closed) {
        return RunAction::None;
    }
    const bool running = IsRunning(state_);
    state_ = RunState::Closed;
    return running ? RequestClose() : RunAction::DestroyWindow;
}

RunAction RunLifecycle::SessionQueried() {
    if (!paused_ || encoderGone_) {
        return RunAction::None;
    }
    // Again at a second query: the encoder may answer this one too, and its
    // timer starts anew.
    resumedForQuery_ = true;
    return RunAction::ResumeForSessionQuery;
}

RunAction RunLifecycle::SessionEndCancelled() {
    if (!std::exchange(resumedForQuery_, false)) {
        return RunAction::None;
    }
    return RunAction::PauseEncoder;
}

RunAction RunLifecycle::SessionQueryTimedOut() {
    // The same as the end's cancel, which a window that refused may never hear.
    return SessionEndCancelled();
}

void RunLifecycle::BoxOpened() {
    ++openBoxes_;
}

RunAction RunLifecycle::BoxClosed() {
    if (openBoxes_ > 0) {
        --openBoxes_;
    }
    if (openBoxes_ > 0 || !closeRemembered_) {
        return RunAction::None;
    }
    closeRemembered_ = false;
    return CloseRequested();
}

RunAction RunLifecycle::QuestionAnswered(bool yes) {
    if (openBoxes_ > 0) {
        --openBoxes_;
    }
    // A close request that came while the question was open asked the same.
    closeRemembered_ = false;
    const Question question = question_;
    question_ = Question::None;
    if (!yes) {
        return RunAction::None;
    }
    if (question == Question::Close &&
        (state_ == RunState::Running || state_ == RunState::Stopping)) {
        state_ = RunState::Closing;
        closeDelivered_ = false;
        return RequestClose();
    }
    if (question == Question::LeaveRunning && state_ == RunState::Closing) {
        state_ = RunState::Closed;
        return RunAction::DestroyWindow;
    }
    return RunAction::None;
}

void RunLifecycle::CountdownOpened() {
    BoxOpened();
    countdownOpen_ = true;
}

RunAction RunLifecycle::CountdownAnswered(bool act) {
    countdownOpen_ = false;
    if (openBoxes_ > 0) {
        --openBoxes_;
    }
    const WhenDone choice = finishedWith_;
    finishedWith_ = WhenDone::Nothing;
    if (state_ == RunState::Closed) {
        return RunAction::None; // the session ended under the box, which went with the window
    }
    if (closeRemembered_) {
        // The tool's close cancelled the countdown: the computer is left
        // alone, and the tool closes once no other box is open.
        if (openBoxes_ > 0) {
            return RunAction::None;
        }
        closeRemembered_ = false;
        return CloseRequested();
    }
    if (!act) {
        return RunAction::None;
    }
    switch (choice) {
    case WhenDone::Sleep:
        return RunAction::SleepComputer;
    case WhenDone::ShutDown:
        return RunAction::ShutDownComputer;
    default:
        return RunAction::None;
    }
}

RunAction RunLifecycle::CloseRequestSent(bool delivered) {
    const bool ofStop = std::exchange(stopSent_, false);
    if (state_ == RunState::Closed) {
        return RunAction::DestroyWindow; // the session ends: the request went, now the window
    }
    if (!delivered) {
        return RunAction::None; // Stop before INIT does nothing; closing tries again
    }
    if (ofStop) {
        // The user's Stop reached the encoder: its end is no surprise and no failure.
        stopped_ = true;
    }
    if (state_ == RunState::Running) {
        state_ = RunState::Stopping;
    } else if (state_ == RunState::Closing) {
        closeDelivered_ = true;
    }
    return RunAction::None;
}

RunAction RunLifecycle::Poll() {
    return state_ == RunState::Closing && !closeDelivered_ ? RunAction::RequestEncoderClose
                                                           : RunAction::None;
}

RunAction RunLifecycle::RunFinished() {
    paused_ = false; // the encoder is gone, or let go
    resumedForQuery_ = false;
    encoderGone_ = false;
    switch (state_) {
    case RunState::Running:
    case RunState::Stopping:
        state_ = RunState::Idle;
        // Just this once: the choice goes with its run, whatever the end. A
        // Stop that reached the encoder ended the run without success.
        finishedWith_ = stopped_ ? WhenDone::Nothing : whenDone_;
        whenDone_ = WhenDone::Nothing;
        return RunAction::None;
    case RunState::Closing:
    case RunState::Closed:
        state_ = RunState::Closed;
        whenDone_ = WhenDone::Nothing;
        finishedWith_ = WhenDone::Nothing;
        return RunAction::DestroyWindow;
    default:
        return RunAction::None;
    }
}
