#pragma once
// A RunWindow that records every call, in order, for tests of the encode run.

#include "drop_window/EncodeRun.h"

#include <functional>
#include <string>
#include <vector>

struct RecordingWindow : RunWindow {
    struct Call {
        std::wstring What; // "busy", "idle", "status", "progress", "error", "info", "wait"
        std::wstring Text;
        double Fraction = 0;
    };
    std::vector<Call> Calls;
    // Called at every wait; returning false ends the run as a closing window would.
    std::function<bool()> OnWait = [] { return true; };

    void ShowBusyLayout() override { Calls.push_back({L"busy", L"", 0}); }
    void ShowIdle() override { Calls.push_back({L"idle", L"", 0}); }
    void SetStatusText(const std::wstring& text) override { Calls.push_back({L"status", text, 0}); }
    void SetProgress(double fraction) override { Calls.push_back({L"progress", L"", fraction}); }
    void ShowErrorBox(const std::wstring& text) override { Calls.push_back({L"error", text, 0}); }
    void ShowInfoBox(const std::wstring& text, const std::wstring& title) override {
        Calls.push_back({L"info", title + L": " + text, 0});
    }
    bool WaitForNextPoll() override {
        Calls.push_back({L"wait", L"", 0});
        return OnWait();
    }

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
};
