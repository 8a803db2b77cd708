#pragma once
// PowerActions that do nothing to the computer, for tests of the encode run:
// every call in order ("sleep", "shut down"), each answered as the test says,
// on a computer that has a sleep state unless the test says otherwise.

#include "drop_window/core/PowerActions.h"

#include <string>
#include <vector>

struct RecordingPower : PowerActions {
    std::vector<std::wstring> Calls;
    PowerOutcome SleepOutcome;
    PowerOutcome ShutDownOutcome;
    bool SleepStateExists = true;

    PowerOutcome ShutDown() override {
        Calls.push_back(L"shut down");
        return ShutDownOutcome;
    }
    PowerOutcome Sleep() override {
        Calls.push_back(L"sleep");
        return SleepOutcome;
    }
    bool CanSleep() const override { return SleepStateExists; }
};
