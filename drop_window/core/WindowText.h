#pragma once
// Texts of the main window that need no Win32: the caption's version, the
// encoder's path, and what a long encode tells the system and the user.

#include <cstdint>
#include <string>

// "v0.4.0": major, minor and revision in decimal.
std::wstring VersionText(int major, int minor, int revision);

// The folder of the running executable as it is shown to people: a drive's
// root keeps its backslash ("C:\"), other folders have none at the end.
std::wstring FolderOfPath(const std::wstring& modulePath);

// tolvane.exe in that folder, with exactly one backslash before the name.
std::wstring EncoderPathFor(const std::wstring& folder);

// The reason of the power request during an encode: "TolvaneDrop is encoding
// clip one.avs", with the source file's name.
std::wstring KeepAwakeReason(const std::wstring& sourcePath);

// The reason shown while a run holds back a shutdown or log-off.
extern const wchar_t kShutdownBlockReason[]; // "An encode is running."

// An exit code as Windows tools write it: decimal, or from 0x80000000 on
// (the status codes of a crash, such as 0xC0000005) 0x and eight hex digits.
std::wstring ExitCodeText(uint32_t exitCode);

// "Tolvane exited before reporting the end of the encode (exit code N)."
std::wstring UnfinishedEncodeText(uint32_t exitCode);
