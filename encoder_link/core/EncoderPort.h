#pragma once
// What an encode run needs of the encoder: start it, read its lines, ask it to
// close, let it go, and steer its process (priority, pause, exit code).
// EncoderLink is the real one; tests script their own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class EncoderPort {
  public:
    virtual ~EncoderPort() = default;

    // Lets go of an earlier run's encoder, then starts a new one without a
    // console window. Throws EncodeError
    // (kEncoderLinkErrorNumber); what was made before a
    // failure stays for CloseEncoder.
    virtual void StartEncoder(const std::wstring& exePath, const std::wstring& sourcePath,
                              const std::wstring& options) = 0;

    // True while the encoder may still send; `lines` then holds exactly the
    // complete lines of what arrived since the last call, at most one slice
    // of it: views valid until the next call. False, with `lines` untouched,
    // once the encoder has exited and nothing is left. Throws EncodeError.
    virtual bool ReadLines(std::vector<std::wstring_view>& lines) = 0;

    // What a wait can watch for more output: a Windows event handle that is
    // set while ReadLines has more to hand out, or null when the encoder is
    // read only at polls.
    virtual void* OutputEvent() const noexcept { return nullptr; }

    // For while the run cannot handle the encoder's output (a box is open):
    // takes what the encoder has written into the link's own store, so that
    // the encoder does not wait for the tool, up to a bound beyond which it
    // does. ReadLines hands out the store first, in the order it came, and a
    // failure of the pipe met here is thrown there.
    virtual void DrainPipe() noexcept {}

    // Asks the window that the encoder announced to close, without waiting
    // for it. True once the request is handed over to that window: it is
    // never withdrawn, and the encoder gets it as soon as its window's thread
    // looks at its messages, however busy it is now, so it needs no second
    // sending. False, with nothing sent, for window 0 and a window that is
    // gone or not the encoder's: such a request may be sent again later.
    virtual bool RequestEncoderClose(uint32_t window) noexcept = 0;

    // Closes every handle of the run that is still open, after resuming a
    // suspended encoder. The encoder process itself is never ended.
    virtual void CloseEncoder() noexcept = 0;

    // Control of the running encoder's process. An encoder without a process
    // (a test's) ignores them and exits with code 0.
    // Below-normal priority while `low`, normal priority otherwise.
    virtual void SetLowPriority(bool /*low*/) noexcept {}
    // Stops every thread of the encoder's process, and only those, in a way
    // that the system undoes if the tool ends without ResumeEncoder where
    // Windows allows it; ResumeEncoder lets exactly these go on (nothing, if
    // the encoder is not paused). False, with nothing held, where the encoder
    // could not be stopped whole: it runs on as before.
    virtual bool SuspendEncoder() { return true; }
    virtual void ResumeEncoder() noexcept {}
    // The encoder's process has ended, though what it wrote may still wait to
    // be read; false while it runs, and before a start.
    virtual bool HasExited() const noexcept { return false; }
    // The exit code of the encoder, once ReadLines has reported its end and
    // before CloseEncoder.
    virtual uint32_t ExitCode() const noexcept { return 0; }
};
