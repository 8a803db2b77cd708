#pragma once
// The encoder's process: started from its path and command line in the ANSI
// code page, with the NUL device as its standard input and error, a given
// handle as its standard output, and no other handle of the tool.

#include "win32/ScopedWin32.h"

#include <windows.h>

#include <string>

struct EncoderLinkAccess;

namespace modTolvaneDrop {

// The encoder's path and command line as CreateProcessA takes them.
struct AnsiCommand {
    std::string ExePath;
    std::string CommandLine;
};

// The command that runs the encoder on the source file with the options;
// throws the link's error for a path that the ANSI code page cannot hold
// exactly, or that the encoder could not receive.
AnsiCommand AnsiCommandFor(const std::wstring& exePath, const std::wstring& sourcePath,
                           const std::wstring& options);

// The started encoder's process and first thread; all empty when none runs.
struct ProcessInfo {
    AutoCloseHandle hProcess;
    AutoCloseHandle hThread;
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};

class EncoderProcess {
  public:
    EncoderProcess() = default;
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;
    ~EncoderProcess() { Close(); }

    // Opens the NUL device and starts the encoder with `output` (inheritable)
    // as its standard output; throws the link's error if it cannot. What it
    // opened stays open until Close.
    void Start(const AnsiCommand& command, HANDLE output);
    bool IsRunning() const;
    // Closes every handle; the process id is forgotten with them.
    void Close() noexcept;

    HANDLE Handle() const { return processInfo_.hProcess.get(); }
    HANDLE Thread() const { return processInfo_.hThread.get(); }
    DWORD Id() const { return processInfo_.dwProcessId; }

  private:
    friend struct ::EncoderLinkAccess; // the tests' look at the encoder's standard handles

    // The NUL device for the encoder's standard input and error.
    void OpenNulDevice();

    ProcessInfo processInfo_;
    // The encoder's standard input and error: it reads the end of its input at
    // once, and what it writes there goes nowhere. Without them Windows would
    // fill the empty standard handles from a hidden console.
    AutoCloseHandle nulInput_;
    AutoCloseHandle nulError_;
};

} // namespace modTolvaneDrop
