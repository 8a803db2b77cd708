#pragma once
// A fresh folder under Z:\tmp for the tool under test: the tool and the
// stand-in encoder (as tolvane.exe; the 32-bit or the 64-bit build) copied
// in, the source files and scripts written there, and the record in which the stand-in writes its
// command line (the file that STAND_IN_RECORD names). The folder goes at the end with all that is
// in it, unless TOLVANE_E2E_KEEP is set, for a look after a failure.

#include "StandInBuilds.h"

#include <optional>
#include <string>

// The programs as the build made them, as Windows paths; the stand-in of
// either build (StandInBuilds.h), by default the system's own.
std::wstring BuiltToolPath();
std::wstring BuiltStandInPath(StandInBits bits = SystemStandIn());

class ToolFolder {
  public:
    // Z:\tmp\PREFIX-PID-N; Path() is empty if no folder could be made.
    explicit ToolFolder(const std::wstring& prefix = L"tolvane-e2e");
    ~ToolFolder();
    ToolFolder(const ToolFolder&) = delete;
    ToolFolder& operator=(const ToolFolder&) = delete;

    const std::wstring& Path() const { return path_; }
    std::wstring PathOf(const std::wstring& name) const { return path_ + L"\\" + name; }

    // Copies a file into the folder under `name`.
    bool CopyIn(const std::wstring& from, const std::wstring& name) const;
    // The built tool as TolvaneDrop.exe, the built stand-in as tolvane.exe.
    bool InstallTool() const { return CopyIn(BuiltToolPath(), L"TolvaneDrop.exe"); }
    bool InstallEncoder(StandInBits bits = SystemStandIn()) const {
        return CopyIn(BuiltStandInPath(bits), L"tolvane.exe");
    }

    // Writes `content` to a file of the folder; returns its full path.
    std::wstring WriteFile(const std::wstring& name, const std::string& content) const;
    // A source file that the stand-in plays as a script: `lines` under its mark.
    std::wstring WriteScript(const std::wstring& name, const std::string& lines) const;

    // Where the stand-in is to record its command line.
    std::wstring RecordPath() const { return PathOf(L"record.txt"); }
    // The command line the last encoder started from this folder recorded.
    std::optional<std::string> RecordedCommandLine() const;
    // Deletes the record, so that the next one comes from the next encoder.
    void ForgetRecord() const;
    bool WaitForRecord(std::string& commandLine) const;

  private:
    std::wstring path_;
};
