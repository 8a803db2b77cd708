#pragma once
// Every text of the main window that people read or hear: captions, status
// texts, boxes and their titles, the descriptions of a malformed message, and
// what a long encode tells the system. All of them in WindowText.cpp, none in
// the code that shows them, but for the system menu's items, whose texts are
// rows of their table (RunMenu); the window's paths to the encoder are here
// too, as texts. The tests hold each text against its literal.

#include "drop_window/core/PowerActions.h"

#include <cstdint>
#include <string>
#include <string_view>

// The window's caption: the tool's name and VersionText.
std::wstring CaptionText(int major, int minor, int revision);
// "v" and the major, minor and revision numbers in decimal, with dots.
std::wstring VersionText(int major, int minor, int revision);

// The controls' captions; the bar draws none, its caption is its name for
// assistive technology.
extern const wchar_t kTwoPassCaption[];
extern const wchar_t kOverwriteCaption[];
extern const wchar_t kDropCaption[];
extern const wchar_t kStopCaption[];
extern const wchar_t kBarName[];

// Box titles: the tool's own questions and the countdown, failures, success.
extern const wchar_t kToolTitle[];
extern const wchar_t kErrorTitle[];
extern const wchar_t kDoneTitle[];

// The status box during a run: before the encoder's first message, and
// while the tool closes and waits for it to stop.
extern const wchar_t kWaitingForStartText[];
extern const wchar_t kWaitingForStopText[];
// After VERSION: the encoder's version, then that it waits for the choice
// of a compressor.
std::wstring VersionStatusText(std::wstring_view version);
// After PASS_END: the pass of the passes, complete.
std::wstring PassCompleteText(int32_t currentPass, int32_t passCount);

// The numbers of one PROGRESS message, as its status text shows them.
struct ProgressNumbers {
    int32_t CurrentPass = 0;
    int32_t PassCount = 0;
    double Percentage = 0; // of the pass
    int32_t Frame = 0;
    int32_t FrameCount = 0;
    float FramesPerSecond = 0;
    double SizeBytes = 0;
    int32_t MillisecondsLeft = 0;
};
// Four lines below an empty one: the pass with its percentage, the frame
// with the speed, the size written, the time left.
std::wstring ProgressStatusText(const ProgressNumbers& numbers,
                                const std::wstring& decimalSeparator);

// The end of a run: its success.
extern const wchar_t kDoneText[];
// An encoder that exited before it reported the end, with its exit code.
std::wstring UnfinishedEncodeText(uint32_t exitCode);
// An exit code as Windows tools write it: decimal, or from 0x80000000 on
// (the status codes of a crash) 0x and eight hex digits.
std::wstring ExitCodeText(uint32_t exitCode);
// The countdown box that follows a successful run with a choice, titled
// kToolTitle: kDoneText, an empty line, then what the computer will do in
// how many seconds, from kCountdownSeconds down to one.
std::wstring CountdownText(WhenDone action, int secondsLeft);
// Its first button, which acts at once; the second is the system's Cancel.
const wchar_t* ActNowButtonText(WhenDone action);
// The Error box when the system refused to sleep or shut down: what could
// not be done, and the system's description, or its error number where it
// has none.
std::wstring PowerFailureText(WhenDone action, const PowerOutcome& outcome);
extern const wchar_t kOutOfMemoryText[];       // the run ran out of memory
extern const wchar_t kUnexpectedFailureText[]; // the run ended on anything else
// The encoder could not be paused; it goes on, and so does the run.
extern const wchar_t kPauseFailedText[];

// A malformed message: what is wrong with it, then the line it came in,
// quoted.
std::wstring MalformedMessageText(const std::wstring& fault, std::wstring_view line);
std::wstring MissingArgumentText(int32_t index);
// `kind` says what the argument should have been, as the two texts below.
std::wstring NotANumberText(int32_t index, const wchar_t* kind);
std::wstring TooLargeText(int32_t index, const wchar_t* kind);
extern const wchar_t kWholeNumberKind[];
extern const wchar_t kRealNumberKind[];
extern const wchar_t kProgressOverflowText[];
extern const wchar_t kDivisionByZeroText[];

// The questions when the user closes the tool during a run, and again while
// it waits for the encoder to stop.
extern const wchar_t kCloseQuestion[];
extern const wchar_t kLeaveRunningQuestion[];

// What an exception that reached the window's boundary stopped.
extern const wchar_t kOutOfMemoryAtBoundaryText[];
extern const wchar_t kFailedAtBoundaryText[];

// What a long encode tells the system.
// The reason of the power request during an encode, with the source file's name.
std::wstring KeepAwakeReason(const std::wstring& sourcePath);
// The reason shown while a run holds back a shutdown or log-off.
extern const wchar_t kShutdownBlockReason[];

// The folder of the running executable as it is shown to people: a drive's
// root keeps its backslash, other folders have none at the end.
std::wstring FolderOfPath(const std::wstring& modulePath);
// tolvane.exe in that folder, with exactly one backslash before the name.
std::wstring EncoderPathFor(const std::wstring& folder);
