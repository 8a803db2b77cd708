#pragma once
// A RunWindow that records every call, in order, for tests of the encode run.
// Its boxes are modal as the window's are: while one is open, UnderBox runs
// with the box's kind, where a test does what the box's own message loop
// would dispatch (a close request, the session's end, a key).

#include "drop_window/core/RunWindow.h"

#include <functional>
#include <string>
#include <vector>

struct RecordingWindow : RunWindow {
    struct Call {
        // "busy", "idle", "status", "progress", "error", "failure", "info",
        // "ask" (Text the question), "wait" (a poll's wait), "arrival"
        // (output arrived during it), "paused" (Text "yes" or "no"), "query
        // timer" (armed after the session's query), "arm"
        // and "cancel" (the start timer), "destroy" (the window), "countdown"
        // (Text "sleep" or "shut down") and "end countdown"
        std::wstring What;
        std::wstring Text;
        double Fraction = 0;
    };
    std::vector<Call> Calls;
    // Called at every poll's wait; returning false ends the run as a closing window would.
    std::function<bool()> OnWait = [] { return true; };
    // How many times each poll's wait is woken by arriving output before the poll is due.
    int ArrivalsPerWait = 0;
    // Called with the kind of every call before it is recorded; may throw, as
    // a window whose memory has run out would.
    std::function<void(const std::wstring&)> OnCall = [](const std::wstring&) {};
    // The answer to every question.
    std::function<bool(const std::wstring& question)> Answer = [](const std::wstring&) {
        return true;
    };
    // The answer of every countdown: true to act, as its first button or
    // the count's end; the test may close or end the window here.
    std::function<bool(WhenDone action)> Countdown = [](WhenDone) { return true; };
    // False for a system on which nothing can count down.
    bool CanCountDown = true;
    // Runs while each box is open ("error", "failure", "info", "ask",
    // "countdown"), before its answer.
    std::function<void(const std::wstring& box)> UnderBox = [](const std::wstring&) {};
    // Whether the window is minimised now.
    bool Minimised = false;
    // Every DrainPipeUnderBoxes, in order: "on" and "off"; not among Calls.
    std::vector<std::wstring> Flowing;

    void ShowBusyLayout() override { Record(L"busy"); }
    void ShowIdle() override { Record(L"idle"); }
    void SetStatusText(const std::wstring& text) override { Record(L"status", text); }
    void SetProgress(double fraction) override { Record(L"progress", L"", fraction); }
    bool IsMinimised() const override { return Minimised; }
    void ShowError(const wchar_t* text) override { Box(L"error", text); }
    void ShowRunFailure(const wchar_t* text) override { Box(L"failure", text); }
    void ShowInfoBox(const wchar_t* text, const wchar_t* title) override {
        Box(L"info", std::wstring(title) + L": " + text);
    }
    WaitOutcome WaitForNextPoll(void*) override {
        if (arrivals_ < ArrivalsPerWait) {
            ++arrivals_;
            Record(L"arrival");
            return WaitOutcome::OutputArrived;
        }
        arrivals_ = 0;
        Record(L"wait");
        return OnWait() ? WaitOutcome::PollDue : WaitOutcome::WindowGoes;
    }
    bool AskYesNo(const wchar_t* question) override {
        Box(L"ask", question);
        return Answer(question);
    }
    CountdownEnd CountDown(WhenDone action) override {
        if (!CanCountDown) {
            return CountdownEnd::NotShown;
        }
        Box(L"countdown", action == WhenDone::Sleep ? L"sleep" : L"shut down");
        return Countdown(action) ? CountdownEnd::Act : CountdownEnd::Cancelled;
    }
    void CancelCountdown() override { Record(L"end countdown"); }
    void ShowPaused(bool paused) override { Record(L"paused", paused ? L"yes" : L"no"); }
    void ArmSessionQueryTimer() override { Record(L"query timer"); }
    void DrainPipeUnderBoxes(bool on) override { Flowing.push_back(on ? L"on" : L"off"); }
    void ArmStartTimer() override { Record(L"arm"); }
    void CancelStartTimer() override { Record(L"cancel"); }
    void DestroyWindow() override { Record(L"destroy"); }

    // The calls of one kind, in order.
    std::vector<Call> Only(const std::wstring& what) const {
        std::vector<Call> result;
        for (const Call& call : Calls) {
            if (call.What == what) {
                result.push_back(call);
            }
        }
        return result;
    }
    // The texts of the calls of one kind, in order.
    std::vector<std::wstring> TextsOf(const std::wstring& what) const {
        std::vector<std::wstring> texts;
        for (const Call& call : Only(what)) {
            texts.push_back(call.Text);
        }
        return texts;
    }
    std::wstring LastStatus() const {
        const auto statuses = Only(L"status");
        return statuses.empty() ? L"" : statuses.back().Text;
    }

  private:
    int arrivals_ = 0;
    void Box(const std::wstring& what, const std::wstring& text) {
        Record(what, text);
        UnderBox(what);
    }
    void Record(const std::wstring& what, const std::wstring& text = L"", double fraction = 0) {
        OnCall(what);
        Calls.push_back({what, text, fraction});
    }
};
