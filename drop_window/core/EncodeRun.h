#pragma once
// The encode runs of the main window: the loop that polls the encoder, the
// handling of its messages with the run's counters, the status texts and the
// progress fraction, the single error path, and the carrying out of what the
// run's lifecycle decides for every event. The window and the encoder are
// reached through small interfaces, so all of it is tested with fakes.

#include "drop_window/core/PowerActions.h"
#include "drop_window/core/RunLifecycle.h"
#include "drop_window/core/SystemHolds.h"
#include "drop_window/core/WindowText.h"
#include "encoder_link/core/EncodeError.h"
#include "encoder_link/core/EncoderMessage.h"
#include "encoder_link/core/EncoderPort.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a wait for the next poll ended.
enum class PollWait {
    PollDue,       // the next poll is due
    OutputArrived, // the encoder has written more; the same wait goes on after it is handled
    WindowGoes,    // the window is going away and the run must end at once
};

// What the run needs of the main window.
//
// Every box the window opens counts as open in the lifecycle from its opening
// (RunLifecycle::BoxOpened) until it is answered: a notice box then reports
// RunLifecycle::BoxClosed through EncodeRun::Carry, and the run reports the
// answer to a question with RunLifecycle::QuestionAnswered.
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

    // Modal boxes. They take plain strings, so that one can be shown when
    // memory has run out.
    // An ERROR from the encoder: titled "Error", critical-error icon; the run goes on.
    virtual void ShowEncoderError(const wchar_t* text) = 0;
    // The same box when it ends the run (the run's error path, an unfinished encode).
    virtual void ShowRunFailure(const wchar_t* text) = 0;
    // With the information icon.
    virtual void ShowInfoBox(const wchar_t* text, const wchar_t* title) = 0;
    // A question titled "TolvaneDrop" with Yes and No; true for Yes.
    virtual bool AskYesNo(const wchar_t* question) = 0;
    // Instead of the Done box after a successful run with a choice of what the
    // computer does next: a box titled "TolvaneDrop" with the information
    // icon, CountdownText counting down each second, and the buttons
    // ActNowButtonText and Cancel. True when the computer is to act: its first
    // button, or the count's end; false for Cancel, Esc, the box's close,
    // CancelCountdown and the window's end. The run counts it as open
    // (RunLifecycle::CountdownOpened) and reports its answer.
    virtual bool CountDown(WhenDone /*action*/) { return false; }
    // Ends the open countdown as its Cancel does; nothing if none is open.
    virtual void CancelCountdown() {}

    // Lets the window handle its events until the next poll is due, at least
    // 120 ms after the last one, or until `outputEvent` (a Windows event
    // handle, or null) is set. After OutputArrived the next call goes on with
    // the same wait.
    virtual PollWait WaitForNextPoll(void* outputEvent) = 0;
    // The encoder is paused, or goes on again; the status keeps its text.
    virtual void ShowPaused(bool /*paused*/) {}

    // The one-shot start timer (tmrStartEncode), and the window's end.
    virtual void ArmStartTimer() = 0;
    virtual void CancelStartTimer() = 0;
    virtual void DestroyWindow() = 0;
};

class EncodeRun {
  public:
    EncodeRun(RunWindow& window, EncoderPort& encoder, RunLifecycle& lifecycle,
              std::wstring decimalSeparator, SystemHolds& holds = SystemHolds::None(),
              PowerActions& power = PowerActions::None());

    // What the next run starts: the encoder's path (set at window load), the
    // dropped file and the options of the check boxes (set at the drop).
    std::wstring ExePath;
    std::wstring SourceFile;
    std::wstring Options;

    // Counters and results of the current (or last) run.
    int32_t PassCount = 0;
    int32_t FrameCount = 0;
    int32_t CurrentPass = 0;
    bool Succeeded = false;
    int32_t EncoderWindow = 0;

    // A drop of files: if the lifecycle takes it (exactly one file, at the
    // right time), the file and the options of the check boxes become the
    // next run's, and the start timer is armed.
    void Drop(const std::vector<std::wstring>& files, bool twoPass, bool overwrite);

    // Carries out what the lifecycle decided, and whatever that leads to in
    // turn: the start timer, the run itself (StartRun), the requests to the
    // encoder, the questions, the window's end.
    void Carry(RunAction action);

    // Resets the counters and switches the window to its busy layout.
    void ShowBusy();

    // The separator of the user's regional format after a change: the
    // messages and status texts from the next one on follow it.
    void SetDecimalSeparator(std::wstring decimalSeparator);

    // Runs one encode of ExePath, SourceFile and Options from the start of
    // the encoder to its final box. Never throws: every failure, running out
    // of memory included, goes through the one error path. Returns what is to
    // be done once the run is over.
    RunAction RunEncode() noexcept;

    // Acts on one message; throws EncodeError for a malformed one. What it
    // changes in the status box and the bar waits for ShowState.
    void HandleMessage(const EncoderMessage& message);
    // Shows the status text and the bar as the messages handled so far left
    // them: the run does so once per poll, so a burst of lines costs the
    // texts of its last line only. A minimised window's status waits.
    void ShowState();

    // Sends the close request that the lifecycle asked for to the window the
    // encoder announced, and tells the lifecycle how it went.
    RunAction RequestEncoderClose();

    // Lets go of the encoder and of what the run holds of the system, at once.
    // Every end of a run comes through here; the window calls it too when it
    // goes in the middle of a run (at the end of the Windows session, the
    // process may be ended as soon as the window has answered). Repeating it
    // is harmless.
    void LetGo() noexcept;

  private:
    // What ShowState has to show of the status.
    enum class StatusShown { Nothing, Text, Progress };

    // Reads what has arrived and handles every line of it; false at the end.
    bool HandleOutput(std::vector<std::wstring_view>& lines, EncoderMessage& message);
    // Status and fraction for one PROGRESS message; faults name that message.
    void ShowProgress(const EncoderMessage& message, int32_t frame, double sizeBytes,
                      float framesPerSecond, int32_t millisecondsLeft);
    // Shows the state also in a minimised window: before a box, which the
    // user may see first.
    void ShowStateForBox();
    void DrawState(bool evenIfMinimised);
    void SetStatus(const std::wstring& text);
    // Carries out one action of the run's encoder; what follows from it.
    RunAction CarryOnEncoder(RunAction action);
    // The end of a successful run: the Done box, or the countdown to the
    // action the run was chosen for.
    RunAction ShowDone();
    // Sleep or shut down; a refusal is said in an Error box.
    void ActOnComputer(RunAction action);
    // The error path: the box, the encoder let go, the idle layout.
    RunAction Fail(const wchar_t* description) noexcept;
    // The encoder resumed if paused, the system free to sleep and shut down.
    void ReleaseHolds() noexcept;
    void PauseEncoder();
    void ResumeEncoder();

    RunWindow& window_;
    EncoderPort& encoder_;
    RunLifecycle& lifecycle_;
    std::wstring decimalSeparator_;
    SystemHolds& holds_;
    PowerActions& power_;
    std::wstring keepAwakeReason_; // of the current run
    bool errorShown_ = false;      // the encoder sent ERROR in the current run

    StatusShown statusToShow_ = StatusShown::Nothing;
    std::wstring statusText_;
    ProgressNumbers progress_;
    bool fractionToShow_ = false;
    double fraction_ = 0;
};
