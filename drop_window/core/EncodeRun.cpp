#include "drop_window/core/EncodeRun.h"

#include "drop_window/core/WindowText.h"
#include "encoder_link/core/EncodeError.h"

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

void EncodeRun::ShowBusy() {
    progress_.Reset();
    window_.ShowBusyLayout();
}

RunAction EncodeRun::RunEncode() noexcept {
    try {
        ShowBusy();
        handlingOutput_ = true; // what a start that failed leaves is not read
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
            WaitOutcome wait = WaitOutcome::OutputArrived;
            while (!ended && (wait = window_.WaitForNextPoll(encoder_.OutputEvent())) ==
                                 WaitOutcome::OutputArrived) {
                ended = !HandleOutput(lines, message);
            }
            if (wait == WaitOutcome::WindowGoes) {
                // The window is going away: no layout change, no box.
                EndRun();
                return lifecycle_.RunFinished();
            }
        }
        return FinishRun();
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
