// The hidden key sequence and its hex texts.

#include "drop_window/core/HiddenKeys.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyTrailHex, RoundTripsAnsiCodes) {
    EXPECT_EQ(ToHex("knob"), "6B6E6F62");
    EXPECT_EQ(ToHex(std::string("\x05\xff", 2)), "05FF");
    EXPECT_EQ(FromHex("6B6E6F62"), "knob");
    EXPECT_EQ(FromHex(ToHex("Any text :)")), "Any text :)");
    const HiddenMessage message = DecodeHiddenMessage();
    EXPECT_EQ(message.Text, "Dedicated to Verin :)");
    EXPECT_EQ(message.Title, "Two-thousand-zero-zero purple Pokemons!");
}

// Which key presses of a typed text complete the hidden word.
std::string Matches(const std::string& typed) {
    KeyTrail trail;
    std::string marks;
    for (char c : typed) {
        marks += trail.Add(c) ? '^' : '.';
    }
    return marks;
}

TEST(KeyTrail, MatchesTheExactWordAfterItsLastLetter) {
    EXPECT_EQ(Matches("knob"), "...^");
    EXPECT_EQ(Matches("xknob"), "....^");
    EXPECT_EQ(Matches("KNOB"), "....");
    EXPECT_EQ(Matches("knoB"), "....");
    EXPECT_EQ(Matches("knobknob"), "...^...^"); // the trail is not cleared by a match
    EXPECT_EQ(Matches("kno"), "...");
    KeyTrail trail;
    for (char c : std::string("abcdefknob")) {
        trail.Add(c);
    }
    EXPECT_EQ(trail.Text(), "knob");
}

} // namespace
