#include "encoder_link/EncoderLink.h"

#include "encoder_link/core/EncodeError.h"
#include "encoder_link/core/EncoderMessage.h"
#include "encoder_link/core/LinkText.h"
#include "encoder_link/core/WindowNumber.h"

#include <algorithm>

namespace modTolvaneDrop {

void EncoderLink::ResetEncoderLink() noexcept {
    CloseEncoder();
    framer_.Clear();
    received_.clear();
    pendingBytes_.clear();
    kept_.Clear();
    keptFailed_ = false;
    ansiLayout_ = CodePageLayout{};
}

void EncoderLink::StartEncoder(const std::wstring& exePath, const std::wstring& sourcePath,
                               const std::wstring& options) {
    ResetEncoderLink();
    // Checked before anything is opened.
    const AnsiCommand command = AnsiCommandFor(exePath, sourcePath, options);
    pipe_.Create();
    ansiLayout_ = LayoutOfCodePage(CP_ACP);
    process_.Start(command, pipe_.hWritePipe());
    pipe_.StartRead();
}

void EncoderLink::DrainPipe() noexcept {
    std::size_t taken = 0;
    try {
        DWORD received = 0;
        // Room first: a completed read's bytes are taken only where they fit.
        while (!keptFailed_ && taken < kDrainedPerCall && kept_.MakeRoom()) {
            if (!pipe_.ReadCompleted(received)) {
                break;
            }
            kept_.Append(pipe_.Received(), received);
            taken += received;
            pipe_.StartRead();
        }
    } catch (const EncodeError&) {
        keptFailed_ = true; // the pipe's only failure here: a read that went wrong
    } catch (...) {
        // Out of memory: what is kept stays, and the rest waits in the pipe.
    }
    pipe_.SignalWaiting(KeptSize() > 0);
}

bool EncoderLink::ReadAvailable(std::wstring& text) {
    text.clear();
    if (KeptSize() > 0) {
        const std::size_t size = std::min<std::size_t>(KeptSize(), EncoderPipe::kReadSize);
        text = DecodeReceived(CP_ACP, ansiLayout_, pendingBytes_, kept_.Front(), size);
        kept_.Consume(size); // its memory goes back once all is read
        pipe_.SignalWaiting(KeptSize() > 0);
        return true;
    }
    if (keptFailed_) {
        ThrowLinkError(kPipeNotReadText);
    }
    DWORD received = 0;
    if (!pipe_.ReadCompleted(received)) {
        if (IsEncoderRunning()) {
            return true;
        }
        // It may have written its last output between the look at the read
        // and the look at its exit; the read has it now, so look once more.
        if (!pipe_.ReadCompleted(received)) {
            return false;
        }
    }
    DecodeReceived(CP_ACP, ansiLayout_, pendingBytes_, pipe_.Received(), received, text);
    pipe_.StartRead(); // the buffer is free again: the output flows on while the lines are handled
    return true;
}

bool EncoderLink::ReadLines(std::vector<std::wstring_view>& lines) {
    if (!framer_.OverlongLine().empty()) {
        ThrowLinkError(framer_.OverlongLine());
    }
    if (!ReadAvailable(received_)) {
        return false;
    }
    framer_.TakeLines(received_, lines);
    if (lines.empty() && !framer_.OverlongLine().empty()) {
        ThrowLinkError(framer_.OverlongLine()); // else after the lines before it
    }
    return true;
}

bool EncoderLink::IsEncoderRunning() const {
    return process_.IsRunning();
}

bool EncoderLink::RequestEncoderClose(uint32_t window) noexcept {
    if (window == 0 || process_.Id() == 0) {
        return false;
    }
    const HWND target = reinterpret_cast<HWND>(WidenWindowNumber(window));
    if (!::IsWindow(target)) {
        return false;
    }
    // The handle comes from the encoder's output: it may name any window, or
    // one whose handle was reused after the encoder's own window went away.
    DWORD owner = 0;
    ::GetWindowThreadProcessId(target, &owner);
    if (owner != process_.Id()) {
        return false;
    }
    // A sent message that nobody waits for: the tool never blocks on a busy or
    // hung window, and Windows never withdraws it (as it withdraws one that a
    // time-out ended before the window took it). The encoder handles it,
    // before its posted messages, once its window's thread looks at them.
    return ::SendNotifyMessageW(target, WM_CLOSE, 0, 0) != FALSE;
}

void EncoderLink::SetLowPriority(bool low) noexcept {
    SetProcessLowPriority(process_.Handle(), low);
}

bool EncoderLink::SuspendEncoder() {
    return pause_.Hold(process_.Handle(), process_.Id());
}

void EncoderLink::ResumeEncoder() noexcept {
    pause_.Release();
}

bool EncoderLink::HasExited() const noexcept {
    return process_.Handle() != nullptr && !process_.IsRunning();
}

uint32_t EncoderLink::ExitCode() const noexcept {
    return ProcessExitCode(process_.Handle());
}

void EncoderLink::CloseEncoder() noexcept {
    // The tool never leaves an encoder that it let go of paused.
    pause_.Release();
    pipe_.Close();
    process_.Close();
}

} // namespace modTolvaneDrop
