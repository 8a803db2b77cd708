#pragma once
// How far an encode run has come: the counters that the encoder's messages
// set, and what the status box and the bar are to show of them. The run
// hands it every message and takes what is to be shown once per poll; the
// rest of the program only reads it.

#include "drop_window/core/WindowText.h"
#include "encoder_link/core/EncoderMessage.h"

#include <cstdint>
#include <string>

class RunProgress {
  public:
    explicit RunProgress(std::wstring decimalSeparator);

    int32_t PassCount() const { return passCount_; }
    int32_t FrameCount() const { return frameCount_; }
    int32_t CurrentPass() const { return currentPass_; }
    bool Succeeded() const { return succeeded_; }
    // The encoder's window, where a close request goes; 0 before INIT.
    uint32_t EncoderWindow() const { return encoderWindow_; }
    // ENC_START came in this run.
    bool Started() const { return started_; }
    // The encoder sent ERROR in this run.
    bool ErrorReported() const { return errorReported_; }

    // The separator of the user's regional format: the messages and status
    // texts from the next one on follow it.
    void SetDecimalSeparator(std::wstring decimalSeparator);

    // Fresh counters for a new run, and nothing to show.
    void Reset();

    // Acts on one message; throws EncodeError for a malformed one. True for
    // an ERROR, whose text ErrorText holds until the next message. What it
    // changes in the status box and the bar waits for TakeStatus and
    // TakeFraction.
    bool HandleMessage(const EncoderMessage& message);
    const std::wstring& ErrorText() const { return errorText_; }

    // The status text that the messages since the last call left, if any.
    // The text of a PROGRESS message is written only here, so a burst of
    // them costs the text of its last one.
    bool TakeStatus(std::wstring& text);
    // The same for the bar's fraction, which arrives unclamped.
    bool TakeFraction(double& fraction);
    // Whether TakeStatus would give a text.
    bool HasStatus() const { return statusToShow_ != StatusShown::Nothing; }

  private:
    enum class StatusShown { Nothing, Text, Progress };

    // Status and fraction for one PROGRESS message; faults name that message.
    void ShowProgress(const EncoderMessage& message, int32_t frame, double sizeBytes,
                      float framesPerSecond, int32_t millisecondsLeft);

    std::wstring decimalSeparator_;
    int32_t passCount_ = 0;
    int32_t frameCount_ = 0;
    int32_t currentPass_ = 0;
    bool succeeded_ = false;
    uint32_t encoderWindow_ = 0;
    bool started_ = false;
    bool errorReported_ = false;
    std::wstring errorText_;

    StatusShown statusToShow_ = StatusShown::Nothing;
    std::wstring statusText_;
    ProgressNumbers progress_;
    bool fractionToShow_ = false;
    double fraction_ = 0;
};
