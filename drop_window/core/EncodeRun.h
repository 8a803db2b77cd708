#pragma once
// The encode runs of the main window: the loop that polls the encoder and
// hands every message to the run's progress (EncodeRun.cpp). Its other jobs
// have a file each: carrying out what the run's lifecycle decides for every
// event (RunActions.cpp), the boxes of the run and of the window
// (RunBoxes.cpp), and the end of a run with what the computer does next and
// the single error path (RunEnd.cpp). The window and the encoder are reached
// through small interfaces, so all of it is tested with fakes.

#include "drop_window/core/PowerActions.h"
#include "drop_window/core/RunLifecycle.h"
#include "drop_window/core/RunProgress.h"
#include "drop_window/core/RunWindow.h"
#include "drop_window/core/SystemHolds.h"
#include "encoder_link/core/EncoderMessage.h"
#include "encoder_link/core/EncoderPort.h"

#include <string>
#include <string_view>
#include <vector>

class EncodeRun {
  public:
    EncodeRun(RunWindow& window, EncoderPort& encoder, RunLifecycle& lifecycle,
              std::wstring decimalSeparator, SystemHolds& holds = SystemHolds::None(),
              PowerActions& power = PowerActions::None());

    // What the next run starts: the encoder's path (set at window load), the
    // dropped file and the options of the check boxes (set at the drop).
    void SetExePath(std::wstring exePath);
    void SetNextRun(std::wstring sourceFile, std::wstring options);

    // The counters and results of the current (or last) run.
    const RunProgress& Progress() const { return progress_; }

    // A drop of files: if the lifecycle takes it (exactly one file, at the
    // right time), the file and the options of the check boxes become the
    // next run's, and the start timer is armed.
    void Drop(const std::vector<std::wstring>& files, bool twoPass, bool overwrite);

    // Carries out what the lifecycle decided, and whatever that leads to in
    // turn: the start timer, the run itself (StartRun), the requests to the
    // encoder, the questions, the window's end.
    void Carry(RunAction action);

    // The window's own boxes, counted as the run's are, with what their
    // closing leads to carried out: the hidden message, and a failure that
    // reached the window's boundary.
    void ShowNotice(const wchar_t* text, const wchar_t* title);
    void ShowFault(const wchar_t* text);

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

    // While a box is open during a run: takes what the encoder writes into
    // the link's store, to be handled in order once the box is answered. Once
    // the encoder has exited, lets go of what the run holds of the system,
    // whatever box is open: that box may stay open all night.
    void DrainPipe() noexcept;
    // The window enters or leaves a modal loop of the system's (its menus,
    // a move by its caption), where no poll comes: the output is kept as
    // under a box. Each entry is matched by one leave.
    void ModalLoopEntered();
    void ModalLoopLeft() noexcept;

    // Lets go of the encoder and of what the run holds of the system, at once.
    // Every end of a run comes through here; the window calls it too when it
    // goes in the middle of a run (at the end of the Windows session, the
    // process may be ended as soon as the window has answered). Repeating it
    // is harmless.
    void EndRun() noexcept;

  private:
    friend struct EncodeRunAccess; // the tests' look at the next run's file

    // Resets the counters and switches the window to its busy layout.
    void ShowBusy();

    // The loop (EncodeRun.cpp).
    // Reads what has arrived and handles every line of it; false at the end.
    bool HandleOutput(std::vector<std::wstring_view>& lines, EncoderMessage& message);
    // Shows the state also in a minimised window: before a box, which the
    // user may see first.
    void ShowStateForBox();
    void DrawState(bool evenIfMinimised);
    void SetStatus(const std::wstring& text);

    // The actions (RunActions.cpp).
    // Carries out one action; returns what follows from it.
    RunAction CarryOne(RunAction action);
    // Carries out one action of the run's encoder; what follows from it.
    RunAction CarryEncoderAction(RunAction action);
    // A pause that failed is said in a box, over an encoder that runs on.
    RunAction PauseEncoder();
    void ResumeEncoder();
    // The encoder resumed, so the system stays awake while it still runs;
    // what the window shows is the caller's.
    void LetEncoderWork();

    // The boxes (RunBoxes.cpp).
    enum class Box { EncoderError, RunFailure, Info };
    // For the life of each box: the first to open during a run starts the
    // window's DrainPipe calls, and the last to close stops them.
    class BoxOpen;
    // One more box or modal loop under which the output is kept, and one less.
    void StartDraining();
    void StopDraining() noexcept;
    // A box with only OK, open in the lifecycle until it returns; what its
    // closing leads to is for the caller to carry out.
    RunAction Notice(Box box, const wchar_t* text, const wchar_t* title);
    // A question with Yes and No, and what the answer leads to.
    RunAction Ask(const wchar_t* question);
    // The box that says a run succeeded, whatever came before it.
    RunAction ShowDoneBox();
    // The countdown to the action chosen for a successful run; the Done box
    // where nothing can count down.
    RunAction CountDown(WhenDone action);

    // The end (RunEnd.cpp).
    // After the loop: the encoder let go, and the box the end calls for.
    RunAction FinishRun();
    // The end of a successful run: the Done box, or the countdown to the
    // action the run was chosen for.
    RunAction ShowDone();
    // Sleep or shut down; a refusal is said in an Error box.
    RunAction ActOnComputer(RunAction action);
    // The error path: the box, the encoder let go, the idle layout.
    RunAction Fail(const wchar_t* description) noexcept;
    // The encoder resumed if paused, the system free to sleep and shut down.
    void ReleaseHolds() noexcept;

    RunWindow& window_;
    EncoderPort& encoder_;
    RunLifecycle& lifecycle_;
    SystemHolds& holds_;
    PowerActions& power_;
    std::wstring exePath_;
    std::wstring sourceFile_;
    std::wstring options_;
    std::wstring keepAwakeReason_; // of the current run
    RunProgress progress_;
    bool handlingOutput_ = false; // the encoder's output is still to be handled
    bool encoderGone_ = false;    // its process has ended, though its output may wait
    int modalLoops_ = 0;    // of the system's, entered and not left; the boxes are the lifecycle's
    bool draining_ = false; // the window calls DrainPipe
};
