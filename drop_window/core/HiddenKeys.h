#pragma once
// The hidden key sequence: a word typed anywhere in the window shows a
// dedication. The word and the box's texts are kept only as hex digits.

#include <string>

// Two uppercase hex digits per ANSI character code.
std::string ToHex(const std::string& ansiText);
// Each pair of hex digits, from the start, gives one ANSI character.
std::string FromHex(const std::string& hexDigits);

struct HiddenMessage {
    std::string Text;  // ANSI
    std::string Title; // ANSI
};
HiddenMessage DecodeHiddenMessage();

// The last four characters typed in the window.
class KeyTrail {
  public:
    // Adds one typed character (its ANSI code); true when the trail now
    // spells the hidden word. The trail is not cleared by a match.
    bool Add(char ansiCode);
    const std::string& Text() const { return trail_; }

  private:
    std::string trail_;
};
