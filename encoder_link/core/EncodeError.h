#pragma once
// The one failure type of an encode run: thrown where a failure is found and
// caught once, by the run, which shows the description to the user.

#include <string>

// Number carried by every failure of the encoder link (pipe and process).
constexpr int kEncoderLinkErrorNumber = 513;

struct EncodeError {
    int Number;
    std::wstring Description;
};

// A failure of the encoder link, described for the user.
[[noreturn]] inline void ThrowLinkError(const std::wstring& description) {
    throw EncodeError{kEncoderLinkErrorNumber, description};
}
