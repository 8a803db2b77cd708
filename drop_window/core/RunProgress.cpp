#include "drop_window/core/RunProgress.h"

#include "drop_window/core/NumberReading.h"
#include "encoder_link/core/EncodeError.h"

#include <cstddef>
#include <utility>

namespace {

// The numbers of the faults found while handling a message, as the classic
// BASIC run-time errors number them.
constexpr int kMissingArgument = 9; // subscript out of range: no such argument
constexpr int kNotANumber = 13;     // type mismatch: a text that is no number
constexpr int kDivisionByZero = 11; // division by zero
constexpr int kOverflow = 6;        // overflow

[[noreturn]] void Fault(int number, const std::wstring& fault, const EncoderMessage& message) {
    throw EncodeError{number, MalformedMessageText(fault, message.Line)};
}

std::wstring_view Arg(const EncoderMessage& message, int32_t index) {
    if (index >= message.ArgCount) {
        Fault(kMissingArgument, MissingArgumentText(index), message);
    }
    return message.Args[static_cast<std::size_t>(index)];
}

void CheckNumber(NumberFault fault, int32_t index, const wchar_t* kind,
                 const EncoderMessage& message) {
    if (fault == NumberFault::NotANumber) {
        Fault(kNotANumber, NotANumberText(index, kind), message);
    }
    if (fault == NumberFault::Overflow) {
        Fault(kOverflow, TooLargeText(index, kind), message);
    }
}

// 32-bit signed arithmetic of the progress fraction: an overflow is a fault.
int32_t Checked(long long value, const EncoderMessage& message) {
    if (value > INT32_MAX || value < INT32_MIN) {
        Fault(kOverflow, kProgressOverflowText, message);
    }
    return static_cast<int32_t>(value);
}

double Divide(double dividend, double divisor, const EncoderMessage& message) {
    if (divisor == 0) {
        Fault(kDivisionByZero, kDivisionByZeroText, message);
    }
    return dividend / divisor;
}

} // namespace

RunProgress::RunProgress(std::wstring decimalSeparator)
    : decimalSeparator_(std::move(decimalSeparator)) {}

void RunProgress::SetDecimalSeparator(std::wstring decimalSeparator) {
    decimalSeparator_ = std::move(decimalSeparator);
}

void RunProgress::Reset() {
    succeeded_ = false;
    started_ = false;
    errorReported_ = false;
    encoderWindow_ = 0;
    passCount_ = 0;
    frameCount_ = 0;
    currentPass_ = 0;
    statusToShow_ = StatusShown::Nothing;
    fractionToShow_ = false;
}

bool RunProgress::HandleMessage(const EncoderMessage& message) {
    // Views of known length: a command of another length is passed over
    // without comparing a character, and a burst of PROGRESS lines meets five
    // other commands before its own.
    const std::wstring_view command = message.Command;
    auto Int = [&](int32_t index) {
        int32_t value = 0;
        CheckNumber(ParseInt32(Arg(message, index), value), index, kWholeNumberKind, message);
        return value;
    };

    if (command == std::wstring_view(L"VERSION")) {
        statusText_ = VersionStatusText(Arg(message, 2));
        statusToShow_ = StatusShown::Text;
    } else if (command == std::wstring_view(L"INIT")) {
        // A handle is 32 bits wide; a 64-bit encoder may write it unsigned.
        uint32_t window = 0;
        CheckNumber(ParseWindowHandle(Arg(message, 0), window), 0, kWholeNumberKind, message);
        encoderWindow_ = window;
    } else if (command == std::wstring_view(L"ERROR")) {
        errorText_ = Arg(message, 0);
        errorReported_ = true;
        return true;
    } else if (command == std::wstring_view(L"ENC_START")) {
        passCount_ = Int(0);
        frameCount_ = Int(1);
        started_ = true;
    } else if (command == std::wstring_view(L"PASS_START")) {
        currentPass_ = Checked(static_cast<long long>(currentPass_) + 1, message);
    } else if (command == std::wstring_view(L"PROGRESS")) {
        // Converted from the last argument to the first.
        const int32_t millisecondsLeft = Int(3);
        float framesPerSecond = 0;
        CheckNumber(ParseSingle(Arg(message, 2), decimalSeparator_, framesPerSecond), 2,
                    kRealNumberKind, message);
        double sizeBytes = 0;
        CheckNumber(ParseDouble(Arg(message, 1), decimalSeparator_, sizeBytes), 1, kRealNumberKind,
                    message);
        const int32_t frame = Int(0);
        ShowProgress(message, frame, sizeBytes, framesPerSecond, millisecondsLeft);
    } else if (command == std::wstring_view(L"PASS_END")) {
        statusText_ = PassCompleteText(currentPass_, passCount_);
        statusToShow_ = StatusShown::Text;
        fraction_ = Divide(currentPass_, passCount_, message);
        fractionToShow_ = true;
    } else if (command == std::wstring_view(L"ENC_END")) {
        succeeded_ = true;
    }
    return false;
}

void RunProgress::ShowProgress(const EncoderMessage& message, int32_t frame, double sizeBytes,
                               float framesPerSecond, int32_t millisecondsLeft) {
    const double percentage = Divide(frame, frameCount_, message) * 100.0;
    // The text is written at TakeStatus, from these numbers.
    progress_ = ProgressNumbers{currentPass_, passCount_,      percentage, frame,
                                frameCount_,  framesPerSecond, sizeBytes,  millisecondsLeft};
    statusToShow_ = StatusShown::Progress;

    const int32_t framesBefore = Checked(
        static_cast<long long>(frameCount_) * (static_cast<long long>(currentPass_) - 1), message);
    const int32_t done = Checked(static_cast<long long>(frame) + framesBefore, message);
    const int32_t total = Checked(static_cast<long long>(frameCount_) * passCount_, message);
    fraction_ = Divide(done, total, message);
    fractionToShow_ = true;
}

bool RunProgress::TakeStatus(std::wstring& text) {
    const StatusShown status = statusToShow_;
    if (status == StatusShown::Nothing) {
        return false;
    }
    statusToShow_ = StatusShown::Nothing;
    text = status == StatusShown::Text ? statusText_
                                       : ProgressStatusText(progress_, decimalSeparator_);
    return true;
}

bool RunProgress::TakeFraction(double& fraction) {
    if (!fractionToShow_) {
        return false;
    }
    fractionToShow_ = false;
    fraction = fraction_;
    return true;
}
