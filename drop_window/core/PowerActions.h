#pragma once
// What the computer may do once an encode is over, when the user asked for it
// in the system menu for that one run: go to sleep, or shut down. A countdown
// with Cancel comes first. The window's actions are the system's
// (Win32PowerActions); the tests record them.

#include <cstdint>
#include <string>

// The user's choice of what follows a successful run.
enum class WhenDone {
    Nothing,
    Sleep,
    ShutDown,
};

// The countdown before either: its length, and the whole seconds it shows
// `elapsedMs` after its start, from 60 down to 1 in its last second; 0 once
// it has run out.
constexpr int kCountdownSeconds = 60;
constexpr int CountdownSecondsLeft(uint32_t elapsedMs) {
    return elapsedMs >= static_cast<uint32_t>(kCountdownSeconds) * 1000u
               ? 0
               : kCountdownSeconds - static_cast<int>(elapsedMs / 1000u);
}

// What an action came to: done, or refused by the system, with its error code
// and its own description of it (empty if it has none). A shutdown is done
// once it has been asked for: the system has taken the request, but another
// program or the user may still refuse the session's end, and the computer
// then stays on. So a done shutdown, like a done sleep, is followed by the
// Done box, which the idle tool lets the session's end close; a refused one
// by the box that says why.
struct PowerOutcome {
    bool Done = true;
    uint32_t ErrorCode = 0;
    std::wstring SystemMessage;
};

class PowerActions {
  public:
    virtual ~PowerActions() = default;
    // Asks for a normal shutdown, which goes on after the call has returned:
    // every program is then asked whether the session may end, as in any
    // shutdown, this tool too. Refused while other people are signed in.
    virtual PowerOutcome ShutDown() = 0;
    // Puts the computer to sleep; returns once it has woken again.
    virtual PowerOutcome Sleep() = 0;
    // Whether the computer has a sleep state that Sleep can enter; true where
    // the system does not say, so that the choice is offered as before.
    virtual bool CanSleep() const = 0;

    // Does nothing and says it is done: for runs that have no computer to act
    // on (tests, benchmarks).
    static PowerActions& None();
};

namespace power_actions_detail {
struct NoPower final : PowerActions {
    PowerOutcome ShutDown() override { return {}; }
    PowerOutcome Sleep() override { return {}; }
    bool CanSleep() const override { return true; }
};
} // namespace power_actions_detail

inline PowerActions& PowerActions::None() {
    static power_actions_detail::NoPower none; // holds no state
    return none;
}
