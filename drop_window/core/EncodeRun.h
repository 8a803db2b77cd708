#pragma once
// One encode run: the loop that polls the encoder, the handling of its
// messages with the run's counters, the status texts and the progress fraction,
// and the single error path. The window and the encoder are reached through
// small interfaces, so the run is tested with fakes.

#include "drop_window/core/RunLifecycle.h"
#include "drop_window/core/SystemHolds.h"
#include "encoder_link/core/EncodeError.h"
#include "encoder_link/core/EncoderMessage.h"
#include "encoder_link/core/EncoderPort.h"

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
class RunWindow {
  public:
    virtual ~RunWindow() = default;
    // Busy layout: drop frame hidden; Stop, bar (drawn at 0) and status box shown.
    virtual void ShowBusyLayout() = 0;
    virtual void ShowIdle() = 0;
    virtual void SetStatusText(const std::wstring& text) = 0;
    // The fraction arrives unclamped; the bar clamps it.
    virtual void SetProgress(double fraction) = 0;
    // Boxes take plain strings, so that one can be shown when memory has run out.
    // Modal box titled "Error" with the critical-error icon.
    virtual void ShowErrorBox(const wchar_t* text) = 0;
    // The same box when it ends the run (the run's error path).
    virtual void ShowFailureBox(const wchar_t* text) { ShowErrorBox(text); }
    // Modal box with the information icon.
    virtual void ShowInfoBox(const wchar_t* text, const wchar_t* title) = 0;
    // Lets the window handle its events until the next poll is due, at least
    // 120 ms after the last one, or until `outputEvent` (a Windows event
    // handle, or null) is set. The first wait after a poll draws what the run
    // showed; after OutputArrived the next call goes on with the same wait.
    virtual PollWait WaitForNextPoll(void* outputEvent) = 0;
    // The encoder is paused, or goes on again; the status keeps its text.
    virtual void ShowPaused(bool /*paused*/) {}
};

extern const wchar_t kDoneText[];           // "Encode completed successfully!"
extern const wchar_t kDoneTitle[];          // "Done"
extern const wchar_t kWaitingForStopText[]; // the status while the tool waits to close
extern const wchar_t kOutOfMemoryText[];    // the run's description of running out of memory

class EncodeRun {
  public:
    EncodeRun(RunWindow& window, EncoderPort& encoder, RunLifecycle& lifecycle,
              std::wstring decimalSeparator, SystemHolds& holds = SystemHolds::None());

    // Counters and results of the current (or last) run.
    int32_t PassCount = 0;
    int32_t FrameCount = 0;
    int32_t CurrentPass = 0;
    bool Succeeded = false;
    int32_t EncoderWindow = 0;

    // Resets the counters and switches the window to its busy layout.
    void ShowBusy();

    // The separator of the user's regional format after a change: the
    // messages and status texts from the next one on follow it.
    void SetDecimalSeparator(std::wstring decimalSeparator);

    // Runs one encode from the start of the encoder to its final box. Never
    // throws: every failure, running out of memory included, goes through the
    // one error path. Returns what the window must do once the run is over.
    WindowAction RunEncode(const std::wstring& exePath, const std::wstring& sourceFile,
                           const std::wstring& options) noexcept;

    // Acts on one message; throws EncodeError for a malformed one. What it
    // changes in the status box and the bar waits for ShowState.
    void HandleMessage(const EncoderMessage& message);
    // Shows the status text and the bar as the messages handled so far left
    // them: the run does so once per poll and before any box, so a burst of
    // lines costs the texts of its last line only.
    void ShowState();

    // Sends the close request that the lifecycle asked for to the window the
    // encoder announced, and tells the lifecycle how it went.
    WindowAction RequestEncoderClose();

    // Carries out what the lifecycle asked of the run's encoder: a close
    // request (after resuming a paused encoder, whose window cannot take it),
    // a pause (the system then free to sleep) or its end, the priority.
    // Returns what follows, for the window; an action that is not the run's
    // comes back as it is.
    WindowAction Carry(WindowAction action);

    // Lets go of the encoder and of what the run holds of the system, at once.
    // Every end of a run comes through here; the window calls it too when it
    // goes in the middle of a run (at the end of the Windows session, the
    // process may be ended as soon as the window has answered). Repeating it
    // is harmless.
    void LetGo() noexcept;

  private:
    // The numbers of the last PROGRESS message, for its status text.
    struct ProgressStatus {
        int32_t Frame = 0;
        double SizeBytes = 0;
        float FramesPerSecond = 0;
        int32_t MillisecondsLeft = 0;
        double Percentage = 0;
        int32_t CurrentPass = 0;
        int32_t PassCount = 0;
        int32_t FrameCount = 0;
    };
    enum class StatusShown { Nothing, Text, Progress }; // what ShowState has to show

    // Reads what has arrived and handles every line of it; false at the end.
    bool HandleOutput(std::vector<std::wstring_view>& lines, EncoderMessage& message);
    // Status and fraction for one PROGRESS message; faults name that message.
    void ShowProgress(const EncoderMessage& message, int32_t frame, double sizeBytes,
                      float framesPerSecond, int32_t millisecondsLeft);
    // Shown at once (the waiting text) or at ShowState (a message's).
    void SetStatus(const std::wstring& text);
    void SetStatusLater(std::wstring text);
    // The error path: the box, the encoder let go, the idle layout.
    WindowAction Fail(const wchar_t* description) noexcept;
    // The encoder resumed if paused, the system free to sleep and shut down.
    void ReleaseHolds() noexcept;
    void PauseEncoder();
    void ResumeEncoder();

    RunWindow& window_;
    EncoderPort& encoder_;
    RunLifecycle& lifecycle_;
    std::wstring decimalSeparator_;
    SystemHolds& holds_;
    std::wstring keepAwakeReason_; // of the current run
    bool errorShown_ = false;      // the encoder sent ERROR in the current run

    StatusShown statusToShow_ = StatusShown::Nothing;
    std::wstring statusText_;
    ProgressStatus progress_;
    bool fractionToShow_ = false;
    double fraction_ = 0;
};
