#include "drop_window/frmTolvaneDrop.h"

#include "drop_window/PumpUntilPoll.h"
#include "drop_window/WindowTimers.h"
#include "drop_window/core/WindowText.h"
#include "win32/AnsweringMessageBox.h"
#include "win32/WindowHelpers.h"

// What the encode run asks of the main window (RunWindow): its layouts, the
// status box and the bar, the boxes, which only show and return what the user
// chose, the timers and the waits between polls.

void frmTolvaneDrop::ShowBusyLayout() {
    pollTimer_.Restart();
    display_.RunStarted();
    controls_.Show(WindowLayout::Busy);
}

void frmTolvaneDrop::ShowIdle() {
    display_.RunEnded();
    controls_.Show(WindowLayout::Idle);
}

void frmTolvaneDrop::SetStatusText(const std::wstring& text) {
    display_.SetStatusText(text);
}

void frmTolvaneDrop::SetProgress(double fraction) {
    display_.SetProgress(fraction);
}

bool frmTolvaneDrop::IsMinimised() const {
    return ::IsIconic(hwnd_) != FALSE;
}

void frmTolvaneDrop::ShowError(const wchar_t* text) {
    AnsweringMessageBox(hwnd_, text, kErrorTitle, MB_OK | MB_ICONERROR);
}

void frmTolvaneDrop::ShowRunFailure(const wchar_t* text) {
    display_.RunFailed();
    FlashIfInBackground(hwnd_);
    AnsweringMessageBox(hwnd_, text, kErrorTitle, MB_OK | MB_ICONERROR);
    display_.RunEnded();
}

void frmTolvaneDrop::ShowInfoBox(const wchar_t* text, const wchar_t* title) {
    FlashIfInBackground(hwnd_);
    AnsweringMessageBox(hwnd_, text, title, MB_OK | MB_ICONINFORMATION);
}

bool frmTolvaneDrop::AskYesNo(const wchar_t* question) {
    return AnsweringMessageBox(hwnd_, question, kToolTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

CountdownEnd frmTolvaneDrop::CountDown(WhenDone action) {
    FlashIfInBackground(hwnd_);
    switch (countdown_.Show(hwnd_, action)) {
    case CountdownBox::End::Act:
        return CountdownEnd::Act;
    case CountdownBox::End::NotShown:
        return CountdownEnd::NotShown;
    default:
        return CountdownEnd::Cancelled;
    }
}

void frmTolvaneDrop::CancelCountdown() {
    countdown_.Cancel();
}

void frmTolvaneDrop::ShowPaused(bool paused) {
    display_.RunPaused(paused);
}

void frmTolvaneDrop::DrainPipeUnderBoxes(bool on) {
    if (on) {
        ::SetTimer(hwnd_, kDrainPipeTimer, kDrainPipeMs, nullptr);
    } else {
        ::KillTimer(hwnd_, kDrainPipeTimer);
    }
}

void frmTolvaneDrop::ArmSessionQueryTimer() {
    ::SetTimer(hwnd_, kSessionQueryTimer, kSessionQueryDelayMs, nullptr);
}

void frmTolvaneDrop::ArmStartTimer() {
    ::SetTimer(hwnd_, tmrStartEncode, kStartDelayMs, nullptr);
}

void frmTolvaneDrop::CancelStartTimer() {
    ::KillTimer(hwnd_, tmrStartEncode);
}

void frmTolvaneDrop::DestroyWindow() {
    if (hwnd_ != nullptr) {
        ::DestroyWindow(hwnd_);
    }
}

WaitOutcome frmTolvaneDrop::WaitForNextPoll(void* outputEvent) {
    return PumpUntilPoll(
        pollTimer_, *this, [this] { return !lifecycle_.KeepsPolling(); }, outputEvent);
}
