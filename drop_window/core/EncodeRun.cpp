#include "drop_window/core/EncodeRun.h"

#include "drop_window/core/WindowText.h"
#include "encoder_link/core/CommandLine.h"
#include "encoder_link/core/EncodeError.h"

#include <cstdint>
#include <new>
#include <utility>

EncodeRun::EncodeRun(RunWindow& window, EncoderPort& encoder, RunLifecycle& lifecycle,
                     std::wstring decimalSeparator, SystemHolds& holds, PowerActions& power)
    : window_(window), encoder_(encoder), lifecycle_(lifecycle), holds_(holds), power_(power),
      progress_(std::move(decimalSeparator)) {}

void EncodeRun::SetExePath(std::wstring exePath) {
    exePath_ = std::move(exePath);
}

void EncodeRun::SetNextRun(std::wstring sourceFile, std::wstring options) {
    sourceFile_ = std::move(sourceFile);
    options_ = std::move(options);
}

void EncodeRun::SetDecimalSeparator(std::wstring decimalSeparator) {
    progress_.SetDecimalSeparator(std::move(decimalSeparator));
}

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

void EncodeRun::ShowNotice(const wchar_t* text, const wchar_t* title) {
    Carry(Notice(Box::Info, text, title));
}

void EncodeRun::ShowFault(const wchar_t* text) {
    Carry(Notice(Box::EncoderError, text, kErrorTitle));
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
        return CarryOnEncoder(action);
    }
}

RunAction EncodeRun::CarryOnEncoder(RunAction action) {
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
        // It works again, so the system stays awake; the window still shows
        // the user's pause.
        encoder_.ResumeEncoder();
        if (!encoderGone_) {
            holds_.KeepAwake(keepAwakeReason_);
        }
        window_.ArmSessionQueryTimer();
        return RunAction::None;
    case RunAction::ApplyPriority:
        encoder_.SetLowPriority(lifecycle_.LowPriority());
        return RunAction::None;
    default:
        return RunAction::None;
    }
}

class EncodeRun::BoxOpen {
  public:
    explicit BoxOpen(EncodeRun& run) : run_(run) { run_.KeepUnder(); }
    ~BoxOpen() { run_.StopKeepingUnder(); }
    BoxOpen(const BoxOpen&) = delete;
    BoxOpen& operator=(const BoxOpen&) = delete;

  private:
    EncodeRun& run_;
};

void EncodeRun::KeepUnder() {
    // Also for a run that started within a loop (its start timer fired there).
    if (++openBoxes_ > 0 && reading_ && !keeping_) {
        keeping_ = true;
        try {
            window_.KeepOutputFlowing(true);
        } catch (...) {
            keeping_ = false;
            --openBoxes_;
            throw;
        }
    }
}

void EncodeRun::StopKeepingUnder() noexcept {
    if (--openBoxes_ == 0 && keeping_) {
        keeping_ = false;
        try {
            window_.KeepOutputFlowing(false);
        } catch (...) {
            // A window whose memory has run out; its timer finds nothing to keep.
        }
    }
}

void EncodeRun::ModalLoopEntered() {
    KeepUnder();
    ++modalLoops_;
}

void EncodeRun::ModalLoopLeft() noexcept {
    if (modalLoops_ > 0) { // a leave without its entry changes nothing
        --modalLoops_;
        StopKeepingUnder();
    }
}

void EncodeRun::KeepOutput() noexcept {
    if (!reading_) {
        return;
    }
    encoder_.KeepOutput();
    if (!encoderGone_ && encoder_.HasExited()) {
        encoderGone_ = true;
        if (lifecycle_.Paused()) {
            try {
                window_.ShowPaused(false); // nothing is paused any more
            } catch (...) {
            }
        }
        lifecycle_.EncoderExited();
        ReleaseHolds();
    }
}

RunAction EncodeRun::Notice(Box box, const wchar_t* text, const wchar_t* title) {
    const BoxOpen open(*this);
    lifecycle_.BoxOpened();
    try {
        switch (box) {
        case Box::EncoderError:
            window_.ShowError(text);
            break;
        case Box::RunFailure:
            window_.ShowRunFailure(text);
            break;
        case Box::Info:
            window_.ShowInfoBox(text, title);
            break;
        }
    } catch (...) {
        lifecycle_.BoxClosed(); // it is not open; what a close under it asked is lost with it
        throw;
    }
    return lifecycle_.BoxClosed();
}

RunAction EncodeRun::Ask(const wchar_t* question) {
    const BoxOpen open(*this);
    lifecycle_.BoxOpened();
    bool yes = false;
    try {
        yes = window_.AskYesNo(question);
    } catch (...) {
        lifecycle_.QuestionAnswered(false);
        throw;
    }
    return lifecycle_.QuestionAnswered(yes);
}

void EncodeRun::ShowBusy() {
    progress_.Reset();
    window_.ShowBusyLayout();
}

RunAction EncodeRun::RunEncode() noexcept {
    try {
        ShowBusy();
        reading_ = true; // what a start that failed leaves is not read
        encoderGone_ = false;
        encoder_.StartEncoder(exePath_, sourceFile_, options_);
        keepAwakeReason_ = KeepAwakeReason(sourceFile_);
        holds_.KeepAwake(keepAwakeReason_);
        holds_.BlockShutdown();
        if (lifecycle_.LowPriority()) {
            encoder_.SetLowPriority(true);
        }
        SetStatus(kWaitingForStartText);
        std::vector<std::wstring_view> lines;
        EncoderMessage message; // reused: a burst of lines allocates nothing
        bool ended = false;
        while (!ended && HandleOutput(lines, message)) {
            ShowState(); // once per poll, as the last line left it
            if (lifecycle_.Poll() == RunAction::RequestEncoderClose) {
                RequestEncoderClose();
            }
            // Until the next poll, output is handled as it arrives, one slice
            // at a time, so the encoder never waits for the tool.
            PollWait wait = PollWait::OutputArrived;
            while (!ended && (wait = window_.WaitForNextPoll(encoder_.OutputEvent())) ==
                                 PollWait::OutputArrived) {
                ended = !HandleOutput(lines, message);
            }
            if (wait == PollWait::WindowGoes) {
                // The window is going away: no layout change, no box.
                LetGo();
                return lifecycle_.RunFinished();
            }
        }
        ShowStateForBox();
        const uint32_t exitCode = encoder_.ExitCode(); // while its process handle is open
        LetGo();
        const RunAction end = lifecycle_.RunFinished();
        // A tool that closes once the encoder has stopped has nothing more to show.
        if (lifecycle_.State() != RunState::Idle) {
            return end;
        }
        if (progress_.Succeeded()) {
            window_.ShowIdle();
            return ShowDone();
        }
        if (!lifecycle_.Stopped() && !progress_.ErrorReported() &&
            (exitCode != 0 || progress_.Started())) {
            // It died, or quit without saying why: after hours away, the user
            // must not take that for a Stop. The busy layout under the box
            // shows how far it came. An encoder that ends well before it
            // began (its own question cancelled, say) has nothing to report.
            const RunAction next =
                Notice(Box::RunFailure, UnfinishedEncodeText(exitCode).c_str(), kErrorTitle);
            if (lifecycle_.State() != RunState::Closed) {
                window_.ShowIdle();
            }
            return next;
        }
        window_.ShowIdle();
        return end;
    } catch (const EncodeError& error) {
        return Fail(error.Description.c_str());
    } catch (const std::bad_alloc&) {
        return Fail(kOutOfMemoryText);
    } catch (...) {
        return Fail(kUnexpectedFailureText);
    }
}

bool EncodeRun::HandleOutput(std::vector<std::wstring_view>& lines, EncoderMessage& message) {
    if (!encoder_.ReadLines(lines)) {
        return false;
    }
    for (const std::wstring_view line : lines) {
        ParseMessage(line, message);
        HandleMessage(message);
    }
    return true;
}

void EncodeRun::HandleMessage(const EncoderMessage& message) {
    if (progress_.HandleMessage(message)) {
        const std::wstring text = progress_.ErrorText();
        ShowStateForBox(); // the box shows the run as it was at this line
        Carry(Notice(Box::EncoderError, text.c_str(), kErrorTitle));
    }
}

RunAction EncodeRun::ShowDone() {
    const WhenDone action = lifecycle_.FinishedRunChoice();
    if (action == WhenDone::Nothing) {
        return Notice(Box::Info, kDoneText, kDoneTitle);
    }
    const BoxOpen open(*this);
    lifecycle_.CountdownOpened();
    CountdownEnd end = CountdownEnd::Cancelled;
    try {
        end = window_.CountDown(action);
    } catch (...) {
        lifecycle_.CountdownAnswered(false); // the box is not open, and nothing acts
        throw;
    }
    if (end == CountdownEnd::NotShown) {
        // Nothing can count down here, so nothing acts; the Done box says how it ended.
        const RunAction next = lifecycle_.CountdownAnswered(false);
        return next != RunAction::None ? next : Notice(Box::Info, kDoneText, kDoneTitle);
    }
    return lifecycle_.CountdownAnswered(end == CountdownEnd::Act);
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
    return Notice(Box::Info, kDoneText, kDoneTitle);
}

RunAction EncodeRun::Fail(const wchar_t* description) noexcept {
    reading_ = false;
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

void EncodeRun::LetGo() noexcept {
    reading_ = false;
    ReleaseHolds();
    encoder_.CloseEncoder();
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
    encoder_.ResumeEncoder();
    if (!encoderGone_) {
        holds_.KeepAwake(keepAwakeReason_);
    }
    window_.ShowPaused(false);
}

RunAction EncodeRun::RequestEncoderClose() {
    const bool delivered = encoder_.RequestEncoderClose(progress_.EncoderWindow());
    const RunAction next = lifecycle_.CloseRequestSent(delivered);
    if (lifecycle_.HoldsRunStatus()) {
        window_.SetStatusText(kWaitingForStopText);
    }
    return next;
}

void EncodeRun::SetStatus(const std::wstring& text) {
    if (!lifecycle_.HoldsRunStatus()) {
        window_.SetStatusText(text);
    }
}

void EncodeRun::ShowState() {
    DrawState(false);
}

void EncodeRun::ShowStateForBox() {
    DrawState(true);
}

void EncodeRun::DrawState(bool evenIfMinimised) {
    if (progress_.HasStatus() && (evenIfMinimised || !window_.IsMinimised())) {
        std::wstring text;
        progress_.TakeStatus(text);
        SetStatus(text);
    }
    double fraction = 0;
    if (progress_.TakeFraction(fraction)) {
        window_.SetProgress(fraction);
    }
}
