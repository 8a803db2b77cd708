#pragma once
// One start of the real TolvaneDrop.exe for an end-to-end test under Wine: a
// fresh folder under Z:\tmp with the tool and the stand-in encoder (as
// tolvane.exe) in it, the tool started from another folder with
// STAND_IN_RECORD in its environment (the encoder inherits it and records its
// command line there), its window and controls found. The destructor ends
// whatever was started from the folder and is still running, then removes it.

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

class ToolSession {
  public:
    enum class Encoder { StandIn, Missing };

    explicit ToolSession(Encoder encoder = Encoder::StandIn);
    ~ToolSession();
    ToolSession(const ToolSession&) = delete;
    ToolSession& operator=(const ToolSession&) = delete;

    // Empty once the tool runs and its window and controls were found;
    // otherwise what went wrong.
    const std::string& StartFailure() const { return failure_; }

    const std::wstring& Folder() const { return folder_; }
    // Copies the stand-in into the folder as tolvane.exe.
    bool InstallEncoder() const;
    // Writes `content` to a file of the folder; returns its full path.
    std::wstring WriteFile(const std::wstring& name, const std::string& content) const;
    // A source file that the stand-in plays as a script: `lines` under its mark.
    std::wstring WriteScript(const std::wstring& name, const std::string& lines) const;

    // The command line the last encoder started from this folder recorded.
    std::optional<std::string> RecordedCommandLine() const;
    // Deletes the record, so that the next one comes from the next encoder.
    void ForgetRecord() const;
    bool WaitForRecord(std::string& commandLine) const;

    HANDLE Process() const { return process_; }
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

    bool WaitForExit(DWORD& exitCode) const;
    bool HasExited() const;

    // Processes started from the folder (the encoders) that still run.
    std::vector<DWORD> RunningEncoders() const;

  private:
    void Start(Encoder encoder);
    void EndLeftovers() const;
    void RemoveFolder() const;

    std::string failure_;
    std::wstring folder_;
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
    ToolControls controls_;
};

// The Unix path of a Windows path under Wine (Z:\tmp\a b -> /tmp/a b).
std::string UnixPathOf(const std::wstring& windowsPath);
// The Windows path Wine gives a Unix path (/usr/bin/python3 -> Z:\usr\bin\python3).
std::wstring WindowsPathOf(const std::string& unixPath);

std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);
