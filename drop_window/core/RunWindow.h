#pragma once
// What an encode run needs of the main window: its two layouts, the status
// box and the bar, the waits between polls, the start timer, the window's end
// and the modal boxes. The window only shows: every box function returns what
// the user chose, and the run, which counts the boxes that are open, carries
// out what follows once the call has returned.

#include "drop_window/core/PowerActions.h"

#include <string>

// Two polls of the encoder are never closer than this.
constexpr double kPollIntervalSeconds = 0.120;

// How a wait for the next poll ended.
enum class WaitOutcome {
    PollDue,       // the next poll is due
    OutputArrived, // the encoder has written more; the same wait goes on after it is handled
    WindowGoes,    // the window is going away and the run must end at once
};

// How the countdown before a sleep or a shutdown ended.
enum class CountdownEnd {
    Act,       // its first button, or the count ran out
    Cancelled, // Cancel, Esc, its close, CancelCountdown, or the window's end
    NotShown,  // nothing on this system can count down
};

class RunWindow {
  public:
    virtual ~RunWindow() = default;
    // Busy layout: drop frame hidden; Stop, bar (drawn at 0) and status box shown.
    virtual void ShowBusyLayout() = 0;
    virtual void ShowIdle() = 0;
    // Both are shown at once; the run calls them at most once per poll.
    virtual void SetStatusText(const std::wstring& text) = 0;
    // The fraction arrives unclamped; the bar clamps it.
    virtual void SetProgress(double fraction) = 0;
    // A minimised window shows no status: the run keeps its text for the
    // first poll after the window is restored, and draws it before any box.
    virtual bool IsMinimised() const { return false; }

    // Modal boxes, which return once they are answered. They take plain
    // strings, so that one can be shown when memory has run out.
    // An ERROR from the encoder, or a failure the window caught: titled
    // kErrorTitle, critical-error icon; the run goes on.
    virtual void ShowError(const wchar_t* text) = 0;
    // The same box when it ends the run (the run's error path, an unfinished
    // encode); the taskbar shows the error while it is open.
    virtual void ShowRunFailure(const wchar_t* text) = 0;
    // With the information icon.
    virtual void ShowInfoBox(const wchar_t* text, const wchar_t* title) = 0;
    // A question titled kToolTitle with Yes and No; true for Yes.
    virtual bool AskYesNo(const wchar_t* question) = 0;
    // Instead of the Done box after a successful run with a choice of what the
    // computer does next: a box titled kToolTitle with the information
    // icon, CountdownText counting down each second, and the buttons
    // ActNowButtonText and Cancel.
    virtual CountdownEnd CountDown(WhenDone /*action*/) { return CountdownEnd::NotShown; }
    // Ends the open countdown as its Cancel does; nothing if none is open.
    virtual void CancelCountdown() {}

    // Lets the window handle its events until the next poll is due, at least
    // kPollIntervalSeconds after the last one, or until `outputEvent` (a Windows event
    // handle, or null) is set. After OutputArrived the next call goes on with
    // the same wait.
    virtual WaitOutcome WaitForNextPoll(void* outputEvent) = 0;
    // The encoder is paused, or goes on again; the status keeps its text.
    virtual void ShowPaused(bool /*paused*/) {}

    // While a box is open during a run, the window calls EncodeRun::DrainPipe
    // every few tens of milliseconds (a timer that the box's own message loop
    // dispatches), so that the encoder never waits for the tool.
    virtual void DrainPipeUnderBoxes(bool /*on*/) {}

    // A one-shot timer of a few seconds after the session's query resumed a
    // paused encoder; its firing is RunLifecycle::SessionQueryTimedOut.
    virtual void ArmSessionQueryTimer() {}

    // The one-shot start timer (tmrStartEncode), and the window's end.
    virtual void ArmStartTimer() = 0;
    virtual void CancelStartTimer() = 0;
    virtual void DestroyWindow() = 0;
};
