// The run's boxes and the window's, counted by the lifecycle: while one is
// open during a run (or the window is in a modal loop of the system's), the
// encoder's output is kept for the run, and what the box's closing leads to
// is carried out once it is answered.

#include "drop_window/core/EncodeRun.h"

#include "drop_window/core/WindowText.h"

class EncodeRun::BoxOpen {
  public:
    explicit BoxOpen(EncodeRun& run) : run_(run) { run_.StartDraining(); }
    ~BoxOpen() { run_.StopDraining(); }
    BoxOpen(const BoxOpen&) = delete;
    BoxOpen& operator=(const BoxOpen&) = delete;

  private:
    EncodeRun& run_;
};

void EncodeRun::StartDraining() {
    // Also for a run that started within a loop (its start timer fired there).
    if (handlingOutput_ && !draining_) {
        draining_ = true;
        try {
            window_.DrainPipeUnderBoxes(true);
        } catch (...) {
            draining_ = false;
            throw;
        }
    }
}

void EncodeRun::StopDraining() noexcept {
    // The lifecycle counts the boxes, which it has heard closed by now.
    if (lifecycle_.OpenBoxes() + modalLoops_ == 0 && draining_) {
        draining_ = false;
        try {
            window_.DrainPipeUnderBoxes(false);
        } catch (...) {
            // A window whose memory has run out; its timer finds nothing to keep.
        }
    }
}

void EncodeRun::ModalLoopEntered() {
    StartDraining();
    ++modalLoops_;
}

void EncodeRun::ModalLoopLeft() noexcept {
    if (modalLoops_ > 0) { // a leave without its entry changes nothing
        --modalLoops_;
        StopDraining();
    }
}

void EncodeRun::DrainPipe() noexcept {
    if (!handlingOutput_) {
        return;
    }
    encoder_.DrainPipe();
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

void EncodeRun::ShowNotice(const wchar_t* text, const wchar_t* title) {
    Carry(Notice(Box::Info, text, title));
}

void EncodeRun::ShowFault(const wchar_t* text) {
    Carry(Notice(Box::EncoderError, text, kErrorTitle));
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

RunAction EncodeRun::ShowDoneBox() {
    return Notice(Box::Info, kDoneText, kDoneTitle);
}

RunAction EncodeRun::CountDown(WhenDone action) {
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
        return next != RunAction::None ? next : ShowDoneBox();
    }
    return lifecycle_.CountdownAnswered(end == CountdownEnd::Act);
}
