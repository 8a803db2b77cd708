#pragma once
// The pipe that carries the encoder's standard output to the tool: a named
// pipe that only the tool's user may open, whose end the tool reads with one
// overlapped read at a time, and the encoder's end, opened anonymously, for
// the encoder to inherit.

#include "win32/ScopedWin32.h"

#include <windows.h>

#include <vector>

namespace modTolvaneDrop {

class EncoderPipe {
  public:
    EncoderPipe() = default;
    EncoderPipe(const EncoderPipe&) = delete;
    EncoderPipe& operator=(const EncoderPipe&) = delete;
    ~EncoderPipe() { Close(); }

    // Opens both ends and the event of the reads; throws the link's error if
    // it cannot. What it opened stays open until Close.
    void Create();
    // Starts the next read, which the encoder's output completes.
    void StartRead();
    // True, with `size`, once the read under way has completed; its bytes
    // are at Received() until the next read starts.
    bool ReadCompleted(DWORD& size);
    // Sets the read's event while output waits elsewhere for the reader
    // (`waiting`); otherwise leaves it set only if the read under way has
    // completed.
    void SignalWaiting(bool waiting) noexcept;
    // Cancels a read under way, then closes both ends and the event.
    void Close() noexcept;

    const char* Received() const { return readBuffer_.data(); }
    HANDLE hReadPipe() const { return hReadPipe_.get(); }
    HANDLE hWritePipe() const { return hWritePipe_.get(); }
    // Set once the read under way has completed, until the next one starts.
    HANDLE ReadDone() const { return readDone_.get(); }

    // The most one read takes from the pipe, and the pipe's own buffer: what
    // one slice of the run handles between two looks at the window's messages.
    static constexpr DWORD kReadSize = 64 * 1024;

  private:
    void CancelRead() noexcept;

    AutoCloseHandle hReadPipe_;  // the tool's end, read with overlapped reads
    AutoCloseHandle hWritePipe_; // the encoder's end; our copy stays open until Close
    // One read is under way for as long as the encoder may write, so its
    // output flows while the tool waits; the buffer and the OVERLAPPED belong
    // to it until it completes or is cancelled.
    AutoCloseHandle readDone_;
    OVERLAPPED read_{};
    bool reading_ = false;
    std::vector<char> readBuffer_;
};

} // namespace modTolvaneDrop
