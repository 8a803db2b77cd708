// The run carries out what its lifecycle decided: the start timer, the run
// itself, the requests to the encoder, the questions, the window's end.

#include "drop_window/core/EncodeRun.h"

#include "drop_window/core/WindowText.h"
#include "encoder_link/core/CommandLine.h"

void EncodeRun::Drop(const std::vector<std::wstring>& files, bool twoPass, bool overwrite) {
    const RunAction action = lifecycle_.Drop(files.size());
    if (action == RunAction::ArmStartTimer) {
        SetNextRun(files[0], BuildOptions(twoPass, overwrite));
    }
    Carry(action);
}

void EncodeRun::Carry(RunAction action) {
    while (action != RunAction::None) {
        action = CarryOne(action);
    }
}

RunAction EncodeRun::CarryOne(RunAction action) {
    switch (action) {
    case RunAction::ArmStartTimer:
        // The run starts from the timer, after the drop has returned to its source.
        window_.ArmStartTimer();
        return RunAction::None;
    case RunAction::CancelStartTimer:
        window_.CancelStartTimer();
        return RunAction::None;
    case RunAction::StartRun:
        window_.CancelStartTimer();
        return RunEncode();
    case RunAction::AskCloseQuestion:
        return Ask(kCloseQuestion);
    case RunAction::AskLeaveRunning:
        return Ask(kLeaveRunningQuestion);
    case RunAction::DestroyWindow:
        window_.DestroyWindow();
        return RunAction::None;
    case RunAction::CancelCountdown:
        window_.CancelCountdown();
        return RunAction::None;
    case RunAction::SleepComputer:
    case RunAction::ShutDownComputer:
        return ActOnComputer(action);
    default:
        return CarryEncoderAction(action);
    }
}

RunAction EncodeRun::CarryEncoderAction(RunAction action) {
    switch (action) {
    case RunAction::ResumeAndRequestEncoderClose:
        ResumeEncoder(); // a suspended window cannot take the request
        return RequestEncoderClose();
    case RunAction::RequestEncoderClose:
        return RequestEncoderClose();
    case RunAction::PauseEncoder:
        return PauseEncoder();
    case RunAction::ResumeEncoder:
        ResumeEncoder();
        return RunAction::None;
    case RunAction::ResumeForSessionQuery:
        // The window still shows the user's pause.
        LetEncoderWork();
        window_.ArmSessionQueryTimer();
        return RunAction::None;
    case RunAction::ApplyPriority:
        encoder_.SetLowPriority(lifecycle_.LowPriority());
        return RunAction::None;
    default:
        return RunAction::None;
    }
}

RunAction EncodeRun::PauseEncoder() {
    if (!encoder_.SuspendEncoder()) {
        // It runs on: shown so, the system kept awake (also after the
        // session's query, which woke it), and the user told.
        lifecycle_.PauseFailed();
        holds_.KeepAwake(keepAwakeReason_);
        window_.ShowPaused(false);
        return Notice(Box::EncoderError, kPauseFailedText, kErrorTitle);
    }
    holds_.AllowSleep();
    window_.ShowPaused(true);
    return RunAction::None;
}

void EncodeRun::ResumeEncoder() {
    LetEncoderWork();
    window_.ShowPaused(false);
}

void EncodeRun::LetEncoderWork() {
    encoder_.ResumeEncoder();
    if (!encoderGone_) {
        holds_.KeepAwake(keepAwakeReason_);
    }
}

RunAction EncodeRun::RequestEncoderClose() {
    const bool delivered = encoder_.RequestEncoderClose(progress_.EncoderWindow());
    const RunAction next = lifecycle_.CloseRequestSent(delivered);
    if (lifecycle_.HoldsRunStatus()) {
        window_.SetStatusText(kWaitingForStopText);
    }
    return next;
}
