#pragma once
// The processes whose program lies in a folder: the encoders that a tool
// started from its own folder, found in the system's process list, and ended
// when a session leaves them behind.

#include <windows.h>

#include <string>
#include <vector>

// The processes run from programs in `folder` that have not exited, but for
// `except` and this process.
std::vector<DWORD> ProcessesRunningFrom(const std::wstring& folder, DWORD except);

// Ends the processes and waits until each has gone.
void EndProcesses(const std::vector<DWORD>& processIds);
