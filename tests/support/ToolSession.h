#pragma once
// One start of the real TolvaneDrop.exe for an end-to-end test under Wine: the
// tool in a fresh folder of its own beside the stand-in encoder (ToolFolder.h),
// started from another folder with STAND_IN_RECORD in its environment (the
// encoder inherits it and records its command line there), its window and
// controls found, and questions about the window's state. The destructor ends
// whatever was started from the folder and is still running, then removes it.

#include "ToolFolder.h"

#include "win32/ScopedWin32.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

struct ToolControls {
    HWND TwoPass = nullptr;   // chkOpt_2Pass
    HWND Overwrite = nullptr; // chkOpt_Overwrite
    HWND Drop = nullptr;      // fraDrop
    HWND Stop = nullptr;      // cmdStop
    HWND Status = nullptr;    // txtStatus
    HWND Progress = nullptr;  // picProgress
};

// A file that a test places in the tool's folder before the tool starts.
struct FileBesideTool {
    std::wstring From;
    std::wstring Name;
};

class ToolSession {
  public:
    // StandIn: the system's own build of the stand-in (StandInBuilds.h);
    // StandIn32, StandIn64: that build; Missing: no encoder beside the tool.
    enum class Encoder { StandIn, StandIn32, StandIn64, Missing };

    explicit ToolSession(Encoder encoder = Encoder::StandIn,
                         const std::vector<FileBesideTool>& besideTool = {});
    ~ToolSession();
    ToolSession(const ToolSession&) = delete;
    ToolSession& operator=(const ToolSession&) = delete;

    // Empty once the tool runs and its window and controls were found;
    // otherwise what went wrong.
    const std::string& StartFailure() const { return failure_; }

    // The tool's folder, its files and the encoder's record (ToolFolder.h).
    const std::wstring& Folder() const { return folder_.Path(); }
    bool InstallEncoder() const { return folder_.InstallEncoder(); }
    std::wstring WriteFile(const std::wstring& name, const std::string& content) const {
        return folder_.WriteFile(name, content);
    }
    std::wstring WriteScript(const std::wstring& name, const std::string& lines) const {
        return folder_.WriteScript(name, lines);
    }
    std::optional<std::string> RecordedCommandLine() const { return folder_.RecordedCommandLine(); }
    void ForgetRecord() const { folder_.ForgetRecord(); }
    bool WaitForRecord(std::string& commandLine) const {
        return folder_.WaitForRecord(commandLine);
    }

    HANDLE Process() const { return process_.get(); }
    DWORD ProcessId() const { return processId_; }
    DWORD ThreadId() const { return threadId_; }
    HWND Window() const { return window_; }
    const ToolControls& Controls() const { return controls_; }

    // The text of txtStatus, read with WM_GETTEXT.
    std::wstring StatusText() const;
    // The names of the visible controls, in tab order, e.g.
    // "chkOpt_2Pass chkOpt_Overwrite fraDrop".
    std::string VisibleControls() const;
    bool IsIdle() const;
    bool IsBusy() const;
    bool WaitForIdle() const;
    bool WaitForBusy() const;
    bool IsChecked(HWND checkBox) const;
    // The control that has the keyboard focus on the tool's thread.
    HWND FocusedControl() const;

    // The centre of the drop frame, in screen coordinates.
    POINT DropPoint() const;

    // A round trip through the tool's thread: true once it has handled
    // everything sent to it before (and shown any box that follows from it).
    bool Responds() const;
    // Sends a message to the tool's window, as Windows or the shell would, and
    // returns its answer (0 if none came within a generous wait).
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const;
    // Chooses an item of the system menu (another process cannot open the
    // menu itself under Wine).
    void ChooseMenuItem(unsigned command) const { Send(WM_SYSCOMMAND, command, 0); }

    bool WaitForExit(DWORD& exitCode) const;
    bool HasExited() const;

    // Processes started from the folder (the encoders) that still run.
    std::vector<DWORD> RunningEncoders() const;

  private:
    void Start(Encoder encoder, const std::vector<FileBesideTool>& besideTool);
    void EndLeftovers() const;

    // Declared first, so that it goes last, after every process started from it.
    ToolFolder folder_;
    std::string failure_;
    AutoCloseHandle process_;
    DWORD processId_ = 0;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
    ToolControls controls_;
};
