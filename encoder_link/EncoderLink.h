#pragma once
// The encoder link: starts tolvane.exe with its standard output on a pipe that
// only the tool's user may open, the NUL device as its standard input and
// error, and no other handle of the tool; reads what it writes as it arrives
// without ever blocking, frames it into lines, asks the encoder's window to
// close, and closes every handle after a run.

#include "encoder_link/ProcessControl.h"
#include "encoder_link/core/AnsiText.h"
#include "encoder_link/core/EncoderMessage.h"
#include "encoder_link/core/EncoderPort.h"
#include "win32/ScopedWin32.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class EncoderLink final : public EncoderPort {
  public:
    EncoderLink() = default;
    EncoderLink(const EncoderLink&) = delete;
    EncoderLink& operator=(const EncoderLink&) = delete;
    ~EncoderLink() override { CloseEncoder(); }

    // The encoder's side of a run, in this order: StartEncoder, ReadLines (or
    // ReadAvailable) any number of times, RequestEncoderClose at any time,
    // CloseEncoder last, also after a failure and as often as it comes.
    void StartEncoder(const std::wstring& exePath, const std::wstring& sourcePath,
                      const std::wstring& options) override;
    bool ReadLines(std::vector<std::wstring_view>& lines) override;
    // Set while a read has brought output that ReadLines has not handed out.
    void* OutputEvent() const noexcept override { return readDone_.get(); }
    bool RequestEncoderClose(uint32_t window) noexcept override;
    void CloseEncoder() noexcept override;
    void SetLowPriority(bool low) noexcept override;
    void SuspendEncoder() override;
    void ResumeEncoder() noexcept override;
    uint32_t ExitCode() const noexcept override;

    // What the last read brought, as wide text: at most one read's worth.
    // True while more output may come; false once the encoder has exited and
    // nothing is left.
    bool ReadAvailable(std::wstring& text);
    bool IsEncoderRunning() const;
    // How the encoder is held now: None while it is not paused.
    PauseWay PauseWayTaken() const { return pause_.Way(); }

    HANDLE Process() const { return process_.get(); }
    HANDLE Thread() const { return thread_.get(); }
    HANDLE ReadPipe() const { return hReadPipe_.get(); }
    HANDLE WritePipe() const { return hWritePipe_.get(); }
    HANDLE NulInput() const { return nulInput_.get(); }
    HANDLE NulError() const { return nulError_.get(); }
    // Received text that no CR LF has ended yet.
    const std::wstring& Pending() const { return framer_.Pending(); }

    // The most one read takes from the pipe, and the pipe's own buffer: what
    // one slice of the run handles between two looks at the window's messages.
    static constexpr DWORD kReadSize = 64 * 1024;

  private:
    // Closes what an earlier run left open and empties the text buffers.
    void ResetEncoderLink() noexcept;
    void CreatePipe();
    // The NUL device for the encoder's standard input and error.
    void OpenNulDevice();
    // Starts the next read of the pipe, which the encoder's output completes.
    void StartRead();
    // True, with `size`, once the read under way has completed.
    bool ReadCompleted(DWORD& size);
    void CancelRead() noexcept;

    AutoCloseHandle process_;
    AutoCloseHandle thread_;
    DWORD processId_ = 0;
    AutoCloseHandle hReadPipe_;  // the tool's end, read with overlapped reads
    AutoCloseHandle hWritePipe_; // the encoder's end; our copy stays open until CloseEncoder
    // The encoder's standard input and error: it reads the end of its input at
    // once, and what it writes there goes nowhere. Without them Windows would
    // fill the empty standard handles from a hidden console.
    AutoCloseHandle nulInput_;
    AutoCloseHandle nulError_;
    // One read is under way for as long as the encoder may write, so its
    // output flows while the tool waits; the buffer and the OVERLAPPED belong
    // to it until it completes or is cancelled.
    AutoCloseHandle readDone_;
    OVERLAPPED read_{};
    bool reading_ = false;
    std::vector<char> readBuffer_;
    std::wstring received_; // the text of the last read, which the lines show
    LineFramer framer_;
    std::string pendingBytes_;    // a character's start whose rest is still in the pipe
    CodePageLayout ansiLayout_{}; // of the ANSI code page, filled by StartEncoder
    EncoderPause pause_;          // holds the encoder while it is paused
};

// How a code page (CP_ACP for the ANSI one) builds its characters: UTF-8, or
// the lead bytes of its double-byte characters (none for a single-byte one).
CodePageLayout LayoutOfCodePage(UINT codePage);

// Converts `pendingBytes` followed by `bytes` from the code page to wide text.
// A character cut off at the end stays in `pendingBytes` for the next call,
// so no character is ever split between two reads.
std::wstring DecodeReceived(UINT codePage, const CodePageLayout& layout, std::string& pendingBytes,
                            const char* bytes, std::size_t size);

// The form of `text` in the code page (CP_ACP for the ANSI one), or false if
// a character has no exact counterpart there: a best-fit substitute would
// name another file or change the arguments.
bool ToAnsi(UINT codePage, const std::wstring& text, std::string& ansi);
