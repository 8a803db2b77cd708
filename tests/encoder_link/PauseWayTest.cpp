// Which way a pause holds the encoder, for each pairing of the tool's and the
// encoder's bitness that Windows has.

#include "encoder_link/core/PauseWay.h"

#include <gtest/gtest.h>

namespace {

TEST(PauseWay, TheDebuggerWhereTheToolCanBeOneTheThreadsOtherwise) {
    struct Case {
        const char* Name;
        PauseFacts Facts;
        PauseWay Way;
    };
    // Tool64, ToolWow64, EncoderWow64, BitnessKnown, EncoderHasDebugger.
    const Case cases[] = {
        {"32-bit Windows", {false, false, false, true, false}, PauseWay::Debugger},
        {"32-bit tool, 32-bit encoder on 64-bit Windows",
         {false, true, true, true, false},
         PauseWay::Debugger},
        {"32-bit tool, 64-bit encoder", {false, true, false, true, false}, PauseWay::Suspension},
        {"64-bit tool, 64-bit encoder", {true, false, false, true, false}, PauseWay::Debugger},
        {"64-bit tool, 32-bit encoder", {true, false, true, true, false}, PauseWay::Debugger},
        {"an encoder that has a debugger", {false, true, true, true, true}, PauseWay::Suspension},
        {"a 64-bit tool and an encoder that has a debugger",
         {true, false, false, true, true},
         PauseWay::Suspension},
        {"bitness unknown", {false, true, true, false, false}, PauseWay::Suspension},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ChoosePauseWay(c.Facts), c.Way);
    }
}

} // namespace
