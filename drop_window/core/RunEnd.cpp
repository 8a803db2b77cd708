// The end of a run: the encoder and the system let go, the final box, and
// the sleep or shutdown chosen for a run that succeeded; the error path.

#include "drop_window/core/EncodeRun.h"

#include "drop_window/core/WindowText.h"

#include <cstdint>

RunAction EncodeRun::FinishRun() {
    ShowStateForBox();
    const uint32_t exitCode = encoder_.ExitCode(); // while its process handle is open
    EndRun();
    const RunAction end = lifecycle_.RunFinished();
    // A tool that closes once the encoder has stopped has nothing more to show.
    if (lifecycle_.State() != RunState::Idle) {
        return end;
    }
    if (progress_.Succeeded()) {
        window_.ShowIdle();
        return ShowDone();
    }
    if (lifecycle_.ReportsUnfinished(exitCode, progress_.ErrorReported(), progress_.Started())) {
        // The busy layout under the box shows how far it came.
        const RunAction next =
            Notice(Box::RunFailure, UnfinishedEncodeText(exitCode).c_str(), kErrorTitle);
        if (lifecycle_.State() != RunState::Closed) {
            window_.ShowIdle();
        }
        return next;
    }
    window_.ShowIdle();
    return end;
}

RunAction EncodeRun::ShowDone() {
    const WhenDone action = lifecycle_.FinishedRunChoice();
    return action == WhenDone::Nothing ? ShowDoneBox() : CountDown(action);
}

RunAction EncodeRun::ActOnComputer(RunAction action) {
    const WhenDone what = action == RunAction::SleepComputer ? WhenDone::Sleep : WhenDone::ShutDown;
    const PowerOutcome outcome = what == WhenDone::Sleep ? power_.Sleep() : power_.ShutDown();
    if (!outcome.Done) {
        return Notice(Box::RunFailure, PowerFailureText(what, outcome).c_str(), kErrorTitle);
    }
    // Awake again, or a shutdown asked for that another program or the user
    // may still refuse: whoever comes back sees how the encode ended. A
    // shutdown that goes on closes the idle tool under the box.
    return ShowDoneBox();
}

RunAction EncodeRun::Fail(const wchar_t* description) noexcept {
    handlingOutput_ = false;
    try {
        ShowStateForBox(); // the status as at the line that failed
    } catch (...) {
    }
    // Over before the box: a close request while it is open just closes.
    const RunAction end = lifecycle_.RunFinished();
    // The box may stay open all night.
    ReleaseHolds();
    RunAction next = RunAction::None;
    try {
        next = Notice(Box::RunFailure, description, kErrorTitle);
    } catch (...) {
        // The window shows its boxes without allocating; nothing is left to try.
    }
    encoder_.CloseEncoder();
    if (lifecycle_.State() != RunState::Closed) {
        try {
            window_.ShowIdle();
        } catch (...) {
        }
    }
    return end != RunAction::None ? end : next;
}

void EncodeRun::ReleaseHolds() noexcept {
    encoder_.ResumeEncoder();
    holds_.AllowSleep();
    holds_.AllowShutdown();
}

void EncodeRun::EndRun() noexcept {
    handlingOutput_ = false;
    ReleaseHolds();
    encoder_.CloseEncoder();
}
