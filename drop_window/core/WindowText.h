#pragma once
// Every text of the main window that people read or hear: captions, status
// texts, boxes and their titles, the descriptions of a malformed message, and
// what a long encode tells the system. All of them here, none in the code that
// shows them; the window's paths to the encoder are here too, as texts.

#include "drop_window/core/PowerActions.h"

#include <cstdint>
#include <string>
#include <string_view>

// The window's caption: "TolvaneDrop v0.4.0".
std::wstring CaptionText(int major, int minor, int revision);
// "v0.4.0": major, minor and revision in decimal.
std::wstring VersionText(int major, int minor, int revision);

// The controls' captions; the bar draws none, its caption is its name for
// assistive technology.
extern const wchar_t kTwoPassCaption[];   // "2-Pass encoding"
extern const wchar_t kOverwriteCaption[]; // "Overwrite destination file"
extern const wchar_t kDropCaption[];      // "Drop .avs source file here:"
extern const wchar_t kStopCaption[];      // "Stop"
extern const wchar_t kBarName[];          // "Encode progress"

// The run's items in the system menu.
extern const wchar_t kLowPriorityItem[];      // "Low priority"
extern const wchar_t kPauseItem[];            // "Pause"
extern const wchar_t kSleepWhenDoneItem[];    // "Sleep when done"
extern const wchar_t kShutDownWhenDoneItem[]; // "Shut down when done"

// Box titles.
extern const wchar_t kToolTitle[];  // "TolvaneDrop", for the tool's own questions
extern const wchar_t kErrorTitle[]; // "Error"
extern const wchar_t kDoneTitle[];  // "Done"

// The status box during a run.
extern const wchar_t kWaitingForStartText[]; // CR LF, CR LF, "Waiting for Tolvane to start..."
extern const wchar_t kWaitingForStopText[];  // the same for "...to stop...", while the tool closes
// CR LF, CR LF, "Tolvane v", the version, CR LF, "Waiting for compressor selection."
std::wstring VersionStatusText(std::wstring_view version);
// CR LF, CR LF, "Pass 1/2", CR LF, "Complete".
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
// CR LF, "Pass 1/2 (45.5%)", CR LF, "Frame 455/1000 (29.97 FPS)", CR LF,
// "Size: 12.34 MB", CR LF, "ETA 0:01:05".
std::wstring ProgressStatusText(const ProgressNumbers& numbers,
                                const std::wstring& decimalSeparator);

// The end of a run.
extern const wchar_t kDoneText[]; // "Encode completed successfully!"
// "Tolvane exited before reporting the end of the encode (exit code N)."
std::wstring UnfinishedEncodeText(uint32_t exitCode);
// An exit code as Windows tools write it: decimal, or from 0x80000000 on
// (the status codes of a crash, such as 0xC0000005) 0x and eight hex digits.
std::wstring ExitCodeText(uint32_t exitCode);
// The countdown box that follows a successful run with a choice, titled
// kToolTitle: kDoneText, an empty line, then "The computer will shut down in
// 60 seconds." (or "will go to sleep"), down to "in 1 second.".
std::wstring CountdownText(WhenDone action, int secondsLeft);
// Its first button: "Shut down now" or "Sleep now"; the second is the system's Cancel.
const wchar_t* ActNowButtonText(WhenDone action);
// The Error box when the system refused: "The computer could not be shut
// down: " (or "put to sleep: ") and the system's description, or its error
// number where it has none.
std::wstring PowerFailureText(WhenDone action, const PowerOutcome& outcome);
extern const wchar_t kOutOfMemoryText[];       // the run ran out of memory
extern const wchar_t kUnexpectedFailureText[]; // the run ended on anything else

// A malformed message: what is wrong with it, then the line it came in,
// quoted: "Argument 0 is missing in the encoder's message "INIT"."
std::wstring MalformedMessageText(const std::wstring& fault, std::wstring_view line);
std::wstring MissingArgumentText(int32_t index);
// `kind` says what the argument should have been, as the two texts below.
std::wstring NotANumberText(int32_t index, const wchar_t* kind);
std::wstring TooLargeText(int32_t index, const wchar_t* kind);
extern const wchar_t kWholeNumberKind[];      // "a 32-bit whole number"
extern const wchar_t kRealNumberKind[];       // "a number"
extern const wchar_t kProgressOverflowText[]; // "Overflow while computing the progress"
extern const wchar_t kDivisionByZeroText[];   // "Division by zero"

// The questions when the user closes the tool during a run.
extern const wchar_t kCloseQuestion[]; // "An encode is running. Stop it and close TolvaneDrop?"
extern const wchar_t kLeaveRunningQuestion[]; // "Tolvane has not stopped yet. Close ... running?"

// What an exception that reached the window's boundary stopped.
extern const wchar_t kOutOfMemoryAtBoundaryText[];
extern const wchar_t kFailedAtBoundaryText[];

// What a long encode tells the system.
// The reason of the power request during an encode: "TolvaneDrop is encoding
// clip one.avs", with the source file's name.
std::wstring KeepAwakeReason(const std::wstring& sourcePath);
// The reason shown while a run holds back a shutdown or log-off.
extern const wchar_t kShutdownBlockReason[]; // "An encode is running."

// The folder of the running executable as it is shown to people: a drive's
// root keeps its backslash ("C:\"), other folders have none at the end.
std::wstring FolderOfPath(const std::wstring& modulePath);
// tolvane.exe in that folder, with exactly one backslash before the name.
std::wstring EncoderPathFor(const std::wstring& folder);
