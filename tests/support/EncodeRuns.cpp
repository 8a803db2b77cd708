#include "EncodeRuns.h"

#include "DesktopDriver.h"
#include "DragFiles.h"
#include "StandInBuilds.h"
#include "TextConversion.h"
#include "WaitFor.h"
#include "WindowSearch.h"

#include <vector>

::testing::AssertionResult DropFiles(const ToolSession& tool,
                                     const std::vector<std::wstring>& files) {
    const DragResult drag = DragFilesTo(tool.DropPoint(), files, tool.Folder());
    if (drag.Outcome != DragOutcome::Accepted) {
        return ::testing::AssertionFailure() << "drag " << drag.Describe();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DropScript(const ToolSession& tool, const std::wstring& name,
                                      const std::string& script) {
    return DropFiles(tool, {tool.WriteScript(name, script)});
}

::testing::AssertionResult StartRun(const ToolSession& tool, const std::string& script,
                                    const std::wstring& status) {
    const ::testing::AssertionResult dropped = DropScript(tool, L"run.avs", script);
    if (!dropped) {
        return dropped;
    }
    if (!WaitUntil([&] { return tool.StatusText().find(status) != std::wstring::npos; })) {
        return ::testing::AssertionFailure() << "status is \"" << Narrow(tool.StatusText()) << "\"";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult StartRunUntilClose(const ToolSession& tool) {
    static int runs = 0;
    const std::string frame = std::to_string(100 + ++runs);
    const std::string progress = "write PROGRESS " + frame + " 1000 25 1000\n";
    // The status follows INIT, so that a close request reaches the encoder from then on.
    return StartRun(tool,
                    "window\nwrite VERSION 1 0 :1\nwrite ENC_START 1 1000\nwrite PASS_START\n" +
                        progress + "wait-close\n",
                    L"Frame " + Widen(frame) + L"/1000");
}

::testing::AssertionResult StartRunWithoutWindow(const ToolSession& tool) {
    return StartRun(tool, "write VERSION 1 0 :1\nsleep 600000\n", L"Tolvane v1");
}

::testing::AssertionResult NoBoxShows(const ToolSession& tool) {
    if (!tool.Responds()) {
        return ::testing::AssertionFailure() << "the tool does not respond";
    }
    const MessageBoxInfo box = FindMessageBox(tool.ProcessId());
    if (box) {
        return ::testing::AssertionFailure()
               << "a box shows: " << Narrow(box.Title) << ": " << Narrow(box.Text);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ExitsCleanly(const ToolSession& tool) {
    DWORD exitCode = 1;
    if (!tool.WaitForExit(exitCode)) {
        return ::testing::AssertionFailure() << "the tool did not exit";
    }
    if (exitCode != 0) {
        return ::testing::AssertionFailure() << "the tool exited with " << exitCode;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult BoxEndsTheRun(const ToolSession& tool, const std::wstring& title,
                                         const std::wstring& text) {
    const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId());
    if (!box) {
        return ::testing::AssertionFailure() << "no box";
    }
    if (box.Title != title || box.Text != text) {
        return ::testing::AssertionFailure()
               << "the box reads " << Narrow(box.Title) << ": " << Narrow(box.Text);
    }
    if (!PressBoxButton(box, IDOK)) {
        return ::testing::AssertionFailure() << "the box did not go";
    }
    if (!tool.WaitForIdle()) {
        return ::testing::AssertionFailure() << "not idle: " << tool.VisibleControls();
    }
    return NoBoxShows(tool);
}

RunningEncoder::RunningEncoder(const ToolSession& tool) {
    const std::vector<DWORD> running = tool.RunningEncoders();
    if (running.size() == 1) {
        process_.reset(
            ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                          FALSE, running[0]));
    }
}

bool RunningEncoder::IsRunning() const {
    return ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

bool RunningEncoder::WaitForCleanExit() const {
    DWORD code = 1;
    return ::WaitForSingleObject(process_.get(), kGenerousWaitMs) == WAIT_OBJECT_0 &&
           ::GetExitCodeProcess(process_.get(), &code) && code == 0;
}

DWORD RunningEncoder::PriorityClass() const {
    return ::GetPriorityClass(process_.get());
}

namespace {

struct StandInWindowSearch {
    DWORD ProcessId;
    HWND Found;
};

BOOL CALLBACK MatchStandInWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<StandInWindowSearch*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == search->ProcessId && ClassOf(window) == L"TolvaneStandInEncoder") {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND RunningEncoder::Window() const {
    // Hidden windows too: EnumWindows lists every top-level window.
    StandInWindowSearch search{::GetProcessId(process_.get()), nullptr};
    ::EnumWindows(&MatchStandInWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

bool RunningEncoder::ExitsWith(DWORD code) const {
    DWORD exitCode = STILL_ACTIVE;
    return ::WaitForSingleObject(process_.get(), kGenerousWaitMs) == WAIT_OBJECT_0 &&
           ::GetExitCodeProcess(process_.get(), &exitCode) && exitCode == code;
}

bool RunningEncoder::HasDebugger() const {
    BOOL present = FALSE;
    return ::CheckRemoteDebuggerPresent(process_.get(), &present) && present;
}

bool RunningEncoder::Is64Bit() const {
    // On 64-bit Windows every process that is no WoW64 one is a 64-bit process.
    BOOL encoderIsWow64 = FALSE;
    return RunsOn64BitWindows() && ::IsWow64Process(process_.get(), &encoderIsWow64) &&
           !encoderIsWow64;
}

bool RunningEncoder::Terminate(UINT exitCode) const {
    return ::TerminateProcess(process_.get(), exitCode) != FALSE &&
           ::WaitForSingleObject(process_.get(), kGenerousWaitMs) == WAIT_OBJECT_0;
}

::testing::AssertionResult StopEndsTheRun(const ToolSession& tool, const RunningEncoder& encoder) {
    if (!ClickCentreOf(tool.Controls().Stop)) {
        return ::testing::AssertionFailure() << "Stop cannot be pressed";
    }
    if (!encoder.WaitForCleanExit()) {
        return ::testing::AssertionFailure() << "the encoder did not exit cleanly";
    }
    if (!tool.WaitForIdle()) {
        return ::testing::AssertionFailure()
               << "the window does not return to idle: " << tool.VisibleControls();
    }
    return ::testing::AssertionSuccess();
}
