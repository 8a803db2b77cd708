#pragma once
// A RunWindow that records every call, in order, for tests of the encode run.

#include "drop_window/core/EncodeRun.h"

#include <functional>
#include <string>
#include <vector>

struct RecordingWindow : RunWindow {
    struct Call {
        std::wstring
            What; // "busy", "idle", "status", "progress", "error", "failure", "info", "wait",
                  // "paused" (Text "yes" or "no")
        std::wstring Text;
        double Fraction = 0;
    };
    std::vector<Call> Calls;
    // Called at every wait; returning false ends the run as a closing window would.
    std::function<bool()> OnWait = [] { return true; };
    // Called with the kind of every call before it is recorded; may throw, as
    // a window whose memory has run out would.
    std::function<void(const std::wstring&)> OnCall = [](const std::wstring&) {};

    void ShowBusyLayout() override { Record(L"busy"); }
    void ShowIdle() override { Record(L"idle"); }
    void SetStatusText(const std::wstring& text) override { Record(L"status", text); }
    void SetProgress(double fraction) override { Record(L"progress", L"", fraction); }
    void ShowErrorBox(const wchar_t* text) override { Record(L"error", text); }
    void ShowFailureBox(const wchar_t* text) override { Record(L"failure", text); }
    void ShowInfoBox(const wchar_t* text, const wchar_t* title) override {
        Record(L"info", std::wstring(title) + L": " + text);
    }
    bool WaitForNextPoll() override {
        Record(L"wait");
        return OnWait();
    }
    void ShowPaused(bool paused) override { Record(L"paused", paused ? L"yes" : L"no"); }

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
    std::wstring LastStatus() const {
        const auto statuses = Only(L"status");
        return statuses.empty() ? L"" : statuses.back().Text;
    }

  private:
    void Record(const std::wstring& what, const std::wstring& text = L"", double fraction = 0) {
        OnCall(what);
        Calls.push_back({what, text, fraction});
    }
};
