#pragma once
// One encode run: the loop that polls the encoder, the handling of its
// messages with the run's counters, the status texts and the progress fraction,
// and the single error path. The window and the encoder link are reached
// through the two small interfaces below, so the run is tested with fakes.

#include "encoder_link/EncodeError.h"
#include "encoder_link/EncoderMessage.h"

#include <cstdint>
#include <string>
#include <vector>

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
    // Modal box titled "Error" with the critical-error icon.
    virtual void ShowErrorBox(const std::wstring& text) = 0;
    // The same box when it ends the run (the run's error path).
    virtual void ShowFailureBox(const std::wstring& text) { ShowErrorBox(text); }
    // Modal box with the information icon.
    virtual void ShowInfoBox(const std::wstring& text, const std::wstring& title) = 0;
    // Lets the window handle its events until the next poll is due. False when
    // the window is going away and the run must end at once.
    virtual bool WaitForNextPoll() = 0;
};

// What the run needs of the encoder link.
class EncoderPort {
  public:
    virtual ~EncoderPort() = default;
    // Clears the link and starts the encoder; throws EncodeError.
    virtual void Start(const std::wstring& exePath, const std::wstring& sourcePath,
                       const std::wstring& options) = 0;
    // True while the encoder may still send; `lines` then holds the complete
    // lines that arrived since the last call. Throws EncodeError.
    virtual bool ReadLines(std::vector<std::wstring>& lines) = 0;
    virtual void Close() = 0;
};

extern const wchar_t kDoneText[];  // "Encode completed successfully!"
extern const wchar_t kDoneTitle[]; // "Done"

class EncodeRun {
  public:
    EncodeRun(RunWindow& window, std::wstring decimalSeparator);

    // Counters and results of the current (or last) run.
    int32_t PassCount = 0;
    int32_t FrameCount = 0;
    int32_t CurrentPass = 0;
    bool Succeeded = false;
    int32_t EncoderWindow = 0;

    // Resets the counters and switches the window to its busy layout.
    void ShowBusy();

    // Runs one encode from start to the final box; never throws.
    void RunEncode(EncoderPort& encoder, const std::wstring& exePath,
                   const std::wstring& sourceFile, const std::wstring& options);

    // Acts on one message; throws EncodeError for a malformed one.
    void HandleMessage(const EncoderMessage& message);

  private:
    // Status text and bar for one PROGRESS message; faults name that message.
    void ShowProgress(const EncoderMessage& message, int32_t frame, double sizeBytes,
                      float framesPerSecond, int32_t millisecondsLeft);

    RunWindow& window_;
    std::wstring decimalSeparator_;
};
