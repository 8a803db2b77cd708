#pragma once
// PowerActions that do nothing to the computer, for tests of the encode run:
// every call in order ("sleep", "shut down"), each answered as the test says.

#include "drop_window/core/PowerActions.h"

#include <string>
#include <vector>

struct RecordingPower : PowerActions {
    std::vector<std::wstring> Calls;
    PowerOutcome SleepOutcome;
    PowerOutcome ShutDownOutcome;
    bool SleepAvailable = true;

    bool CanSleep() override { return SleepAvailable; }

    PowerOutcome ShutDown() override {
        Calls.push_back(L"shut down");
        return ShutDownOutcome;
    }
    PowerOutcome Sleep() override {
        Calls.push_back(L"sleep");
        return SleepOutcome;
    }
};
