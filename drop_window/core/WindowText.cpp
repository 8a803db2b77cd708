#include "drop_window/core/WindowText.h"

#include "text/SizeAndTime.h"
#include "text/NumberWriters.h"
#include "text/QuotedLine.h"

std::wstring CaptionText(int major, int minor, int revision) {
    return L"TolvaneDrop " + VersionText(major, minor, revision);
}

std::wstring VersionText(int major, int minor, int revision) {
    return L"v" + IntegerText(major) + L"." + IntegerText(minor) + L"." + IntegerText(revision);
}

const wchar_t kTwoPassCaption[] = L"2-Pass encoding";
const wchar_t kOverwriteCaption[] = L"Overwrite destination file";
const wchar_t kDropCaption[] = L"Drop .avs source file here:";
const wchar_t kStopCaption[] = L"Stop";
const wchar_t kBarName[] = L"Encode progress";

const wchar_t kToolTitle[] = L"TolvaneDrop";
const wchar_t kErrorTitle[] = L"Error";
const wchar_t kDoneTitle[] = L"Done";

const wchar_t kWaitingForStartText[] = L"\r\n\r\nWaiting for Tolvane to start...";
const wchar_t kWaitingForStopText[] = L"\r\n\r\nWaiting for Tolvane to stop...";

std::wstring VersionStatusText(std::wstring_view version) {
    return L"\r\n\r\nTolvane v" + std::wstring(version) + L"\r\nWaiting for compressor selection.";
}

std::wstring PassCompleteText(int32_t currentPass, int32_t passCount) {
    return L"\r\n\r\nPass " + IntegerText(currentPass) + L"/" + IntegerText(passCount) +
           L"\r\nComplete";
}

std::wstring ProgressStatusText(const ProgressNumbers& p, const std::wstring& decimalSeparator) {
    return L"\r\nPass " + IntegerText(p.CurrentPass) + L"/" + IntegerText(p.PassCount) + L" (" +
           FormatDecimal(p.Percentage, decimalSeparator) + L"%)\r\nFrame " + IntegerText(p.Frame) +
           L"/" + IntegerText(p.FrameCount) + L" (" +
           FormatDecimal(p.FramesPerSecond, decimalSeparator) + L" FPS)\r\nSize: " +
           FormatSize(p.SizeBytes, decimalSeparator) + L"\r\nETA " + FormatTime(p.MillisecondsLeft);
}

const wchar_t kDoneText[] = L"Encode completed successfully!";

std::wstring UnfinishedEncodeText(uint32_t exitCode) {
    return L"Tolvane exited before reporting the end of the encode (exit code " +
           ExitCodeText(exitCode) + L").";
}

std::wstring ExitCodeText(uint32_t exitCode) {
    if (exitCode < 0x80000000u) {
        return IntegerText(exitCode);
    }
    return L"0x" + HexText(exitCode, 8);
}

std::wstring CountdownText(WhenDone action, int secondsLeft) {
    const wchar_t* const what =
        action == WhenDone::Sleep ? L"will go to sleep in " : L"will shut down in ";
    return std::wstring(kDoneText) + L"\n\nThe computer " + what + IntegerText(secondsLeft) +
           (secondsLeft == 1 ? L" second." : L" seconds.");
}

const wchar_t* ActNowButtonText(WhenDone action) {
    return action == WhenDone::Sleep ? L"Sleep now" : L"Shut down now";
}

std::wstring PowerFailureText(WhenDone action, const PowerOutcome& outcome) {
    // The system's descriptions end with a full stop and a line break.
    std::wstring description = outcome.SystemMessage;
    const std::size_t end = description.find_last_not_of(L" \t\r\n");
    description.erase(end == std::wstring::npos ? 0 : end + 1);
    if (description.empty()) {
        description = L"error " + IntegerText(outcome.ErrorCode) + L".";
    }
    return (action == WhenDone::Sleep ? L"The computer could not be put to sleep: "
                                      : L"The computer could not be shut down: ") +
           description;
}

const wchar_t kOutOfMemoryText[] = L"Not enough memory for the encoder's output.";
const wchar_t kUnexpectedFailureText[] = L"The encode ended on an unexpected error.";
const wchar_t kPauseFailedText[] = L"Tolvane could not be paused. The encode goes on.";

std::wstring MalformedMessageText(const std::wstring& fault, std::wstring_view line) {
    return fault + L" in the encoder's message " + QuotedLine(line) + L".";
}

std::wstring MissingArgumentText(int32_t index) {
    return L"Argument " + IntegerText(index) + L" is missing";
}

std::wstring NotANumberText(int32_t index, const wchar_t* kind) {
    return L"Argument " + IntegerText(index) + L" is not " + kind;
}

std::wstring TooLargeText(int32_t index, const wchar_t* kind) {
    return L"Argument " + IntegerText(index) + L" is too large for " + kind;
}

const wchar_t kWholeNumberKind[] = L"a 32-bit whole number";
const wchar_t kRealNumberKind[] = L"a number";
const wchar_t kProgressOverflowText[] = L"Overflow while computing the progress";
const wchar_t kDivisionByZeroText[] = L"Division by zero";

const wchar_t kCloseQuestion[] = L"An encode is running. Stop it and close TolvaneDrop?";
const wchar_t kLeaveRunningQuestion[] =
    L"Tolvane has not stopped yet. Close TolvaneDrop anyway and leave it running?";

const wchar_t kOutOfMemoryAtBoundaryText[] =
    L"TolvaneDrop ran out of memory and could not finish what it was doing.";
const wchar_t kFailedAtBoundaryText[] = L"TolvaneDrop could not finish what it was doing.";

std::wstring KeepAwakeReason(const std::wstring& sourcePath) {
    const std::size_t slash = sourcePath.find_last_of(L"\\/");
    return L"TolvaneDrop is encoding " +
           (slash == std::wstring::npos ? sourcePath : sourcePath.substr(slash + 1));
}

const wchar_t kShutdownBlockReason[] = L"An encode is running.";

std::wstring FolderOfPath(const std::wstring& modulePath) {
    const std::size_t slash = modulePath.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return L"";
    }
    std::wstring folder = modulePath.substr(0, slash);
    if (folder.size() == 2 && folder[1] == L':') {
        folder += L'\\';
    }
    return folder;
}

std::wstring EncoderPathFor(const std::wstring& folder) {
    if (!folder.empty() && folder.back() == L'\\') {
        return folder + L"tolvane.exe";
    }
    return folder + L"\\tolvane.exe";
}
