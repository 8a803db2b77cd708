#pragma once
// An encoder whose reads are scripted, for tests of the encode run: each entry
// of Polls is the lines of one read; once they are used up the encoder has
// exited, with ExitCodeValue; a read may come at a poll or, as the window's
// wait says, as output arrives between polls. Close requests are answered as
// DeliverCloseRequests says. What is done to the encoder's process goes to
// Controls, in order: "priority low", "priority normal", "suspend", "resume",
// "request N" (a close request to window N), "suspend failed" and "close".
// Exited says that the encoder's process has ended before its last read.
//
// Like the real link, it answers the exit code only between the read that
// reported the encoder's end and CloseEncoder (before, the process still
// runs: STILL_ACTIVE; after, its handle is closed: 0), and CloseEncoder closes
// only what a start left open, so Closes counts the closes that closed
// something: once a run, however often the run asks. CloseCalls counts every
// call, and CloseCallsBeforeEnd those that came while the encoder still ran
// (before the read that reported its end): a run that lets go early, or
// twice, shows there.

#include "encoder_link/core/EncodeError.h"
#include "encoder_link/core/EncoderPort.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ScriptedPort : EncoderPort {
    std::deque<std::vector<std::wstring>> Polls;
    bool FailStart = false;
    bool FailRead = false;          // the read after the last scripted poll fails
    int Closes = 0;                 // CloseEncoder calls that closed a started encoder
    int CloseCalls = 0;             // every CloseEncoder call
    int CloseCallsBeforeEnd = 0;    // those while a started encoder had not ended
    int Keeps = 0;                  // DrainPipe calls
    std::wstring Started;           // exe|source|options of the last start
    std::vector<uint32_t> Requests; // the window of every close request
    std::vector<std::wstring> Controls;
    bool Suspended = false;
    bool FailSuspend = false; // the encoder cannot be paused
    bool Exited = false;      // its process has ended, whatever is still to be read
    uint32_t ExitCodeValue = 0;
    // Whether the encoder's window takes the close request to `window`.
    std::function<bool(uint32_t window)> DeliverCloseRequests = [](uint32_t window) {
        return window != 0;
    };

    void StartEncoder(const std::wstring& exePath, const std::wstring& sourcePath,
                      const std::wstring& options) override {
        Started = exePath + L"|" + sourcePath + L"|" + options;
        open_ = true; // what a start made before a failure stays for CloseEncoder
        ended_ = false;
        Exited = false;
        if (FailStart) {
            throw EncodeError{513,
                              L"Unable to create the process, make sure the EXE path is correct."};
        }
    }
    bool ReadLines(std::vector<std::wstring_view>& lines) override {
        if (FailRead && Polls.empty()) {
            throw EncodeError{513, L"Unable to read from the pipe."};
        }
        if (Polls.empty()) {
            ended_ = true;
            return false;
        }
        read_ = std::move(Polls.front());
        Polls.pop_front();
        lines.assign(read_.begin(), read_.end());
        return true;
    }
    bool RequestEncoderClose(uint32_t window) noexcept override {
        Requests.push_back(window);
        Controls.push_back(L"request " + std::to_wstring(window));
        return DeliverCloseRequests(window);
    }
    void CloseEncoder() noexcept override {
        ResumeEncoder(); // as the real one does
        ++CloseCalls;
        if (open_ && !ended_) {
            ++CloseCallsBeforeEnd;
        }
        if (open_) {
            open_ = false;
            ++Closes;
            Controls.push_back(L"close");
        }
    }
    void DrainPipe() noexcept override { ++Keeps; }
    void SetLowPriority(bool low) noexcept override {
        Controls.push_back(low ? L"priority low" : L"priority normal");
    }
    bool SuspendEncoder() override {
        if (FailSuspend) {
            Controls.push_back(L"suspend failed");
            return false;
        }
        Suspended = true;
        Controls.push_back(L"suspend");
        return true;
    }
    void ResumeEncoder() noexcept override {
        if (Suspended) {
            Suspended = false;
            Controls.push_back(L"resume");
        }
    }
    bool HasExited() const noexcept override { return open_ && (Exited || ended_); }
    uint32_t ExitCode() const noexcept override {
        if (!open_) {
            return 0; // no process handle to ask
        }
        return ended_ ? ExitCodeValue : kStillActive;
    }

    static constexpr uint32_t kStillActive = 259; // STILL_ACTIVE

  private:
    bool open_ = false;              // started, and not closed since
    bool ended_ = false;             // the last read reported the encoder's end
    std::vector<std::wstring> read_; // the lines of the last read, which the views show
};
