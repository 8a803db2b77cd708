#include "drop_window/core/HiddenKeys.h"

#include "text/NumberWriters.h"

namespace {

constexpr char kTriggerHex[] = "6B6E6F62";
constexpr char kMessageHex[] = "44656469636174656420746F20566572696E203A29";
constexpr char kTitleHex[] =
    "54776F2D74686F7573616E642D7A65726F2D7A65726F20707572706C6520506F6B656D6F6E7321";
constexpr std::size_t kTrailLength = 4;

int HexDigitValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return 0;
}

} // namespace

std::string ToHex(const std::string& ansiText) {
    std::string hex;
    hex.reserve(ansiText.size() * 2);
    for (char c : ansiText) {
        AppendHex(hex, static_cast<unsigned char>(c), 2);
    }
    return hex;
}

std::string FromHex(const std::string& hexDigits) {
    std::string text;
    text.reserve(hexDigits.size() / 2);
    for (std::size_t i = 0; i + 1 < hexDigits.size(); i += 2) {
        text +=
            static_cast<char>(HexDigitValue(hexDigits[i]) * 16 + HexDigitValue(hexDigits[i + 1]));
    }
    return text;
}

HiddenMessage DecodeHiddenMessage() {
    return {FromHex(kMessageHex), FromHex(kTitleHex)};
}

bool KeyTrail::Add(char ansiCode) {
    trail_ += ansiCode;
    if (trail_.size() > kTrailLength) {
        trail_.erase(0, trail_.size() - kTrailLength);
    }
    return ToHex(trail_) == kTriggerHex;
}
