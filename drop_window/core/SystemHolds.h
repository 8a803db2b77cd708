#pragma once
// What a run holds of the system while its encoder works: the system kept
// awake (not the display), and a shutdown or log-off held back with a reason.
// An encode runs for hours while people are away; the run takes both at the
// encoder's start and gives both back at every end, and the system may sleep
// while the encoder is paused. Each call may come again: taking what is held
// renews it, releasing what is not held does nothing.

#include <string>

class SystemHolds {
  public:
    virtual ~SystemHolds() = default;
    // `reason` is shown where the system lists what keeps it awake.
    virtual void KeepAwake(const std::wstring& reason) noexcept = 0;
    virtual void AllowSleep() noexcept = 0;
    virtual void BlockShutdown() noexcept = 0;
    virtual void AllowShutdown() noexcept = 0;

    // Holds nothing: for runs that have no system to hold (tests, benchmarks).
    static SystemHolds& None();
};

namespace system_holds_detail {
struct NoHolds final : SystemHolds {
    void KeepAwake(const std::wstring&) noexcept override {}
    void AllowSleep() noexcept override {}
    void BlockShutdown() noexcept override {}
    void AllowShutdown() noexcept override {}
};
} // namespace system_holds_detail

inline SystemHolds& SystemHolds::None() {
    static system_holds_detail::NoHolds none; // holds no state
    return none;
}
