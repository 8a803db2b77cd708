#include "drop_window/core/EncodeRun.h"

#include "drop_window/core/NumberText.h"
#include "drop_window/core/WindowText.h"
#include "encoder_link/core/CommandLine.h"

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace {

// The numbers of the faults found while handling a message, as the classic
// BASIC run-time errors number them.
constexpr int kMissingArgument = 9; // subscript out of range: no such argument
constexpr int kNotANumber = 13;     // type mismatch: a text that is no number
constexpr int kDivisionByZero = 11; // division by zero
constexpr int kOverflow = 6;        // overflow

[[noreturn]] void Fault(int number, const std::wstring& fault, const EncoderMessage& message) {
    throw EncodeError{number, MalformedMessageText(fault, message.Line)};
}

std::wstring_view Arg(const EncoderMessage& message, int32_t index) {
    if (index >= message.ArgCount) {
        Fault(kMissingArgument, MissingArgumentText(index), message);
    }
    return message.Args[static_cast<std::size_t>(index)];
}

void CheckNumber(NumberFault fault, int32_t index, const wchar_t* kind,
                 const EncoderMessage& message) {
    if (fault == NumberFault::NotANumber) {
        Fault(kNotANumber, NotANumberText(index, kind), message);
    }
    if (fault == NumberFault::Overflow) {
        Fault(kOverflow, TooLargeText(index, kind), message);
    }
}

// 32-bit signed arithmetic of the progress fraction: an overflow is a fault.
int32_t Checked(long long value, const EncoderMessage& message) {
    if (value > INT32_MAX || value < INT32_MIN) {
        Fault(kOverflow, kProgressOverflowText, message);
    }
    return static_cast<int32_t>(value);
}

double Divide(double dividend, double divisor, const EncoderMessage& message) {
    if (divisor == 0) {
        Fault(kDivisionByZero, kDivisionByZeroText, message);
    }
    return dividend / divisor;
}

} // namespace

EncodeRun::EncodeRun(RunWindow& window, EncoderPort& encoder, RunLifecycle& lifecycle,
                     std::wstring decimalSeparator, SystemHolds& holds, PowerActions& power)
    : window_(window), encoder_(encoder), lifecycle_(lifecycle),
      decimalSeparator_(std::move(decimalSeparator)), holds_(holds), power_(power) {}

void EncodeRun::SetDecimalSeparator(std::wstring decimalSeparator) {
    decimalSeparator_ = std::move(decimalSeparator);
}

void EncodeRun::Drop(const std::vector<std::wstring>& files, bool twoPass, bool overwrite) {
    const RunAction action = lifecycle_.Drop(files.size());
    if (action == RunAction::ArmStartTimer) {
        Options = BuildOptions(twoPass, overwrite);
        SourceFile = files[0];
    }
    Carry(action);
}

void EncodeRun::Carry(RunAction action) {
    while (action != RunAction::None) {
        switch (action) {
        case RunAction::ArmStartTimer:
            // The run starts from the timer, after the drop has returned to its source.
            window_.ArmStartTimer();
            return;
        case RunAction::CancelStartTimer:
            window_.CancelStartTimer();
            return;
        case RunAction::StartRun:
            window_.CancelStartTimer();
            action = RunEncode();
            break;
        case RunAction::AskCloseQuestion:
            action = lifecycle_.QuestionAnswered(window_.AskYesNo(kCloseQuestion));
            break;
        case RunAction::AskLeaveRunning:
            action = lifecycle_.QuestionAnswered(window_.AskYesNo(kLeaveRunningQuestion));
            break;
        case RunAction::DestroyWindow:
            window_.DestroyWindow();
            return;
        case RunAction::CancelCountdown:
            window_.CancelCountdown();
            return;
        case RunAction::SleepComputer:
        case RunAction::ShutDownComputer:
            ActOnComputer(action);
            return;
        default:
            action = CarryOnEncoder(action);
            break;
        }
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
        PauseEncoder();
        return RunAction::None;
    case RunAction::ResumeEncoder:
        ResumeEncoder();
        return RunAction::None;
    case RunAction::ResumeForSessionQuery:
        // It works again, so the system stays awake; the window still shows
        // the user's pause.
        encoder_.ResumeEncoder();
        holds_.KeepAwake(keepAwakeReason_);
        return RunAction::None;
    case RunAction::ApplyPriority:
        encoder_.SetLowPriority(lifecycle_.LowPriority());
        return RunAction::None;
    default:
        return RunAction::None;
    }
}

void EncodeRun::ShowBusy() {
    Succeeded = false;
    errorShown_ = false;
    EncoderWindow = 0;
    PassCount = 0;
    FrameCount = 0;
    CurrentPass = 0;
    statusToShow_ = StatusShown::Nothing;
    fractionToShow_ = false;
    window_.ShowBusyLayout();
}

RunAction EncodeRun::RunEncode() noexcept {
    try {
        ShowBusy();
        encoder_.StartEncoder(ExePath, SourceFile, Options);
        keepAwakeReason_ = KeepAwakeReason(SourceFile);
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
        if (Succeeded) {
            window_.ShowIdle();
            return ShowDone();
        }
        if (!lifecycle_.Stopped() && !errorShown_) {
            // It died, or quit without saying why: after hours away, the user
            // must not take that for a Stop. The busy layout under the box
            // shows how far it came.
            window_.ShowRunFailure(UnfinishedEncodeText(exitCode).c_str());
            window_.ShowIdle();
        } else {
            window_.ShowIdle();
        }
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

RunAction EncodeRun::ShowDone() {
    const WhenDone action = lifecycle_.FinishedRunChoice();
    if (action == WhenDone::Nothing) {
        window_.ShowInfoBox(kDoneText, kDoneTitle);
        return RunAction::None;
    }
    lifecycle_.CountdownOpened();
    bool act = false;
    try {
        act = window_.CountDown(action);
    } catch (...) {
        lifecycle_.CountdownAnswered(false); // the box is not open, and nothing acts
        throw;
    }
    return lifecycle_.CountdownAnswered(act);
}

void EncodeRun::ActOnComputer(RunAction action) {
    const WhenDone what = action == RunAction::SleepComputer ? WhenDone::Sleep : WhenDone::ShutDown;
    const PowerOutcome outcome = what == WhenDone::Sleep ? power_.Sleep() : power_.ShutDown();
    if (!outcome.Done) {
        window_.ShowRunFailure(PowerFailureText(what, outcome).c_str());
    } else if (what == WhenDone::Sleep) {
        // Awake again: whoever comes back sees how the encode ended.
        window_.ShowInfoBox(kDoneText, kDoneTitle);
    }
    // A shutdown under way reaches the tool as the session's end, which the
    // idle tool allows.
}

RunAction EncodeRun::Fail(const wchar_t* description) noexcept {
    try {
        ShowStateForBox(); // the status as at the line that failed
    } catch (...) {
    }
    // Over before the box: a close request while it is open just closes.
    const RunAction end = lifecycle_.RunFinished();
    // The box may stay open all night.
    ReleaseHolds();
    try {
        window_.ShowRunFailure(description);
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
    return end;
}

void EncodeRun::ReleaseHolds() noexcept {
    encoder_.ResumeEncoder();
    holds_.AllowSleep();
    holds_.AllowShutdown();
}

void EncodeRun::LetGo() noexcept {
    ReleaseHolds();
    encoder_.CloseEncoder();
}

void EncodeRun::PauseEncoder() {
    encoder_.SuspendEncoder();
    holds_.AllowSleep();
    window_.ShowPaused(true);
}

void EncodeRun::ResumeEncoder() {
    encoder_.ResumeEncoder();
    holds_.KeepAwake(keepAwakeReason_);
    window_.ShowPaused(false);
}

RunAction EncodeRun::RequestEncoderClose() {
    const bool delivered = encoder_.RequestEncoderClose(static_cast<uint32_t>(EncoderWindow));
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
    if (statusToShow_ != StatusShown::Nothing && (evenIfMinimised || !window_.IsMinimised())) {
        const StatusShown status = statusToShow_;
        statusToShow_ = StatusShown::Nothing;
        SetStatus(status == StatusShown::Text ? statusText_
                                              : ProgressStatusText(progress_, decimalSeparator_));
    }
    if (fractionToShow_) {
        fractionToShow_ = false;
        window_.SetProgress(fraction_);
    }
}

void EncodeRun::HandleMessage(const EncoderMessage& message) {
    // Views of known length: a command of another length is passed over
    // without comparing a character, and a burst of PROGRESS lines meets five
    // other commands before its own.
    const std::wstring_view command = message.Command;
    auto Int = [&](int32_t index) {
        int32_t value = 0;
        CheckNumber(ParseInt32(Arg(message, index), decimalSeparator_, value), index,
                    kWholeNumberKind, message);
        return value;
    };

    if (command == std::wstring_view(L"VERSION")) {
        statusText_ = VersionStatusText(Arg(message, 2));
        statusToShow_ = StatusShown::Text;
    } else if (command == std::wstring_view(L"INIT")) {
        EncoderWindow = Int(0);
    } else if (command == std::wstring_view(L"ERROR")) {
        const std::wstring text(Arg(message, 0));
        errorShown_ = true;
        ShowStateForBox(); // the box shows the run as it was at this line
        window_.ShowEncoderError(text.c_str());
    } else if (command == std::wstring_view(L"ENC_START")) {
        PassCount = Int(0);
        FrameCount = Int(1);
    } else if (command == std::wstring_view(L"PASS_START")) {
        CurrentPass = Checked(static_cast<long long>(CurrentPass) + 1, message);
    } else if (command == std::wstring_view(L"PROGRESS")) {
        // Converted from the last argument to the first.
        const int32_t millisecondsLeft = Int(3);
        float framesPerSecond = 0;
        CheckNumber(ParseSingle(Arg(message, 2), decimalSeparator_, framesPerSecond), 2,
                    kRealNumberKind, message);
        double sizeBytes = 0;
        CheckNumber(ParseDouble(Arg(message, 1), decimalSeparator_, sizeBytes), 1, kRealNumberKind,
                    message);
        const int32_t frame = Int(0);
        ShowProgress(message, frame, sizeBytes, framesPerSecond, millisecondsLeft);
    } else if (command == std::wstring_view(L"PASS_END")) {
        statusText_ = PassCompleteText(CurrentPass, PassCount);
        statusToShow_ = StatusShown::Text;
        fraction_ = Divide(CurrentPass, PassCount, message);
        fractionToShow_ = true;
    } else if (command == std::wstring_view(L"ENC_END")) {
        Succeeded = true;
    }
}

void EncodeRun::ShowProgress(const EncoderMessage& message, int32_t frame, double sizeBytes,
                             float framesPerSecond, int32_t millisecondsLeft) {
    const double percentage = Divide(frame, FrameCount, message) * 100.0;
    // The text is written at ShowState, from these numbers.
    progress_ = ProgressNumbers{CurrentPass, PassCount,       percentage, frame,
                                FrameCount,  framesPerSecond, sizeBytes,  millisecondsLeft};
    statusToShow_ = StatusShown::Progress;

    const int32_t framesBefore = Checked(
        static_cast<long long>(FrameCount) * (static_cast<long long>(CurrentPass) - 1), message);
    const int32_t done = Checked(static_cast<long long>(frame) + framesBefore, message);
    const int32_t total = Checked(static_cast<long long>(FrameCount) * PassCount, message);
    fraction_ = Divide(done, total, message);
    fractionToShow_ = true;
}
