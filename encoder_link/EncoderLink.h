#pragma once
// The encoder link: starts tolvane.exe with its standard output on a pipe that
// only the tool's user may open, the NUL device as its standard input and
// error, and no other handle of the tool; reads what it writes as it arrives
// without ever blocking, frames it into lines, asks the encoder's window to
// close, and closes every handle after a run. The pipe (EncoderPipe) and the
// process (EncoderProcess) are parts of their own; the link runs them together.

#include "encoder_link/EncoderPipe.h"
#include "encoder_link/EncoderProcess.h"
#include "encoder_link/ProcessControl.h"
#include "encoder_link/core/EncoderMessage.h"
#include "encoder_link/core/KeptOutput.h"
#include "encoder_link/core/EncoderPort.h"
#include "win32/AnsiConversion.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct EncoderLinkAccess;

// The encoder link's state and its operations, as one module.
namespace modTolvaneDrop {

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
    void* OutputEvent() const noexcept override { return pipe_.ReadDone(); }
    void DrainPipe() noexcept override;
    bool RequestEncoderClose(uint32_t window) noexcept override;
    void CloseEncoder() noexcept override;
    void SetLowPriority(bool low) noexcept override;
    bool SuspendEncoder() override;
    void ResumeEncoder() noexcept override;
    bool HasExited() const noexcept override;
    uint32_t ExitCode() const noexcept override;

    // What the last read brought, as wide text: at most one read's worth.
    // True while more output may come; false once the encoder has exited and
    // nothing is left.
    bool ReadAvailable(std::wstring& text);
    bool IsEncoderRunning() const;

    // The run's handles; nullptr when there is none.
    HANDLE Process() const { return process_.Handle(); }
    HANDLE Thread() const { return process_.Thread(); }
    HANDLE hReadPipe() const { return pipe_.hReadPipe(); }
    HANDLE hWritePipe() const { return pipe_.hWritePipe(); }
    // Received text that no CR LF has ended yet.
    const std::wstring& Pending() const { return framer_.Pending(); }

    // The most one DrainPipe call takes: a slice at a time, so that a flood
    // leaves the box that is open its messages; the rest waits in the pipe.
    static constexpr std::size_t kDrainedPerCall = 1u << 20;
    // The most that DrainPipe keeps: hours of progress lines.
    static constexpr std::size_t kKeptLimit = 16u << 20;
    // What DrainPipe keeps and ReadLines has not handed out yet.
    std::size_t KeptSize() const { return kept_.Unread(); }
    // What the store of DrainPipe takes of memory, read bytes included.
    std::size_t KeptMemory() const { return kept_.Memory(); }

  private:
    friend struct ::EncoderLinkAccess; // the tests' look at the standard handles and the pause

    // Closes what an earlier run left open and empties the text buffers.
    void ResetEncoderLink() noexcept;

    EncoderPipe pipe_;
    EncoderProcess process_;
    std::wstring received_; // the text of the last read, which the lines show
    LineFramer framer_;
    std::string pendingBytes_;    // a character's start whose rest is still in the pipe
    CodePageLayout ansiLayout_{}; // of the ANSI code page, filled by StartEncoder
    EncoderPause pause_;          // holds the encoder while it is paused
    // Bytes that DrainPipe took from the pipe, and whether it met a failed read.
    KeptOutput kept_{kKeptLimit, EncoderPipe::kReadSize};
    bool keptFailed_ = false;
};

} // namespace modTolvaneDrop
