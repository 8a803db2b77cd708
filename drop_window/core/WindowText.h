#pragma once
// Texts of the main window that need no Win32: the caption's version and the
// encoder's path.

#include <string>

// "v0.4.0": major, minor and revision in decimal.
std::wstring VersionText(int major, int minor, int revision);

// The folder of the running executable as it is shown to people: a drive's
// root keeps its backslash ("C:\"), other folders have none at the end.
std::wstring FolderOfPath(const std::wstring& modulePath);

// tolvane.exe in that folder, with exactly one backslash before the name.
std::wstring EncoderPathFor(const std::wstring& folder);
