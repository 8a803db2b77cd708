// Which call asks for the shutdown: a refusal of InitiateShutdownW reaches
// the user as it is and is never followed by ExitWindowsEx, which would log
// off the other people signed in (the refusal the tool is most likely to
// meet); ExitWindowsEx only where the first is missing or not implemented.

#include "drop_window/core/ShutdownRoute.h"

#include <gtest/gtest.h>

namespace {

TEST(ShutdownRoute, OnlyAMissingCallFallsBackToExitWindows) {
    constexpr uint32_t kUsersLoggedOn = 1191;
    constexpr uint32_t kAccessDenied = 5;
    constexpr uint32_t kShutdownInProgress = 1115;
    constexpr uint32_t kNotImplemented = 120; // what Windows returns, ERROR_CALL_NOT_IMPLEMENTED
    const struct {
        const char* Name;
        bool Found;
        uint32_t Result;
        ShutdownRoute Route;
    } cases[] = {
        {"taken", true, 0, ShutdownRoute::Asked},
        {"other people signed in", true, kUsersLoggedOn, ShutdownRoute::Refused},
        {"no privilege", true, kAccessDenied, ShutdownRoute::Refused},
        {"a shutdown under way", true, kShutdownInProgress, ShutdownRoute::Refused},
        {"not implemented", true, kNotImplemented, ShutdownRoute::AskExitWindowsInstead},
        {"not exported", false, 0, ShutdownRoute::AskExitWindowsInstead},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AfterInitiateShutdown(c.Found, c.Result), c.Route) << c.Name;
    }
}

} // namespace
