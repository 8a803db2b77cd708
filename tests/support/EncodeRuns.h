#pragma once
// Runs of the real tool for the end-to-end tests: drop files or a stand-in
// script onto the window, wait until the run shows a status, watch the
// encoder's process, stop the run, and make sure nothing more is pending.

#include "ToolSession.h"
#include "win32/ScopedWin32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Drags the files onto the frame with a real drag and drop, which the frame
// must take; a run starts from the tool's timer.
::testing::AssertionResult DropFiles(const ToolSession& tool,
                                     const std::vector<std::wstring>& files);

// Writes a script into the tool's folder and drops it onto the frame.
::testing::AssertionResult DropScript(const ToolSession& tool, const std::wstring& name,
                                      const std::string& script);

// Drops a script and waits until the status box shows `status`.
::testing::AssertionResult StartRun(const ToolSession& tool, const std::string& script,
                                    const std::wstring& status);

// A run whose encoder announces its window, reports some progress and then
// waits for its close request. Each call reports another frame, so that the
// status of the run before cannot pass for this one's.
::testing::AssertionResult StartRunUntilClose(const ToolSession& tool);

// A run whose encoder shows its version and then waits for good without ever
// announcing a window, so that no close request can reach it.
::testing::AssertionResult StartRunWithoutWindow(const ToolSession& tool);

// Nothing more is pending in the tool and it shows no box.
::testing::AssertionResult NoBoxShows(const ToolSession& tool);

// The tool exits, with exit code 0.
::testing::AssertionResult ExitsCleanly(const ToolSession& tool);

// The box that ends a run shows with this title and text; OK takes the
// window back to idle with nothing more to say.
::testing::AssertionResult BoxEndsTheRun(const ToolSession& tool, const std::wstring& title,
                                         const std::wstring& text);

// The one running encoder of the session, opened for waiting on its exit,
// reading its priority and ending it as a crash would.
class RunningEncoder {
  public:
    explicit RunningEncoder(const ToolSession& tool);

    explicit operator bool() const { return static_cast<bool>(process_); }
    // Opened with SYNCHRONIZE, PROCESS_QUERY_LIMITED_INFORMATION and PROCESS_TERMINATE.
    HANDLE Process() const { return process_.get(); }
    bool IsRunning() const;
    // True once it has exited with code 0, as the stand-in does on WM_CLOSE.
    bool WaitForCleanExit() const;
    // True once it has exited with `code`.
    bool ExitsWith(DWORD code) const;
    DWORD PriorityClass() const;
    bool Terminate(UINT exitCode) const;
    // Whether a debugger (the tool, while it holds a pause) is attached to it.
    bool HasDebugger() const;
    // A 64-bit encoder beside this 32-bit test and tool, on 64-bit Windows.
    bool Is64Bit() const;
    // The stand-in's hidden window, which it announces with INIT; null if it has none.
    HWND Window() const;

  private:
    AutoCloseHandle process_;
};

// Presses Stop: the encoder exits cleanly on its close request and the window
// returns to idle.
::testing::AssertionResult StopEndsTheRun(const ToolSession& tool, const RunningEncoder& encoder);
