#include "encoder_link/EncoderPipe.h"

#include "encoder_link/core/EncodeError.h"
#include "encoder_link/core/LinkText.h"
#include "text/NumberWriters.h"

#include <sddl.h>

#include <string>
#include <vector>

namespace modTolvaneDrop {

namespace {

// A name no other pipe has: the process id and the performance counter,
// with a new counter value on each try.
std::wstring NewPipeName() {
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    return L"\\\\.\\pipe\\TolvaneDrop." + HexText(::GetCurrentProcessId()) + L"." +
           HexText(static_cast<unsigned long long>(counter.QuadPart));
}

// The pipe's descriptor: only the tool's own user, who owns it, and SYSTEM
// may open it, and nothing is inherited from elsewhere. The default one would
// let other accounts of the computer read it. Empty if it cannot be made.
ScopedLocalMemory<PSECURITY_DESCRIPTOR> OwnUserOnlyDescriptor() {
    AutoCloseHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.out())) {
        return {};
    }
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) {
        return {};
    }
    std::vector<unsigned char> user(size);
    ScopedLocalMemory<wchar_t*> sid;
    if (!::GetTokenInformation(token.get(), TokenUser, user.data(), size, &size) ||
        !::ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid,
                                  sid.out())) {
        return {};
    }
    const std::wstring sddl = L"O:" + std::wstring(sid.get()) + L"D:P(A;;FA;;;" +
                              std::wstring(sid.get()) + L")(A;;FA;;;SY)";
    ScopedLocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                descriptor.out(), nullptr)) {
        return {};
    }
    return descriptor;
}

} // namespace

void EncoderPipe::Create() {
    // The tool's end is a named pipe of its own, read with overlapped reads,
    // so a read can wait for output together with the window's messages. The
    // first-instance flag refuses a name that some other program holds;
    // remote clients are refused too, and other users by the descriptor. The
    // encoder's end is an ordinary synchronous handle, as a console program's
    // standard output expects; it is opened anonymously, so that a server of
    // the same name could never act as the tool's user. If the tool cannot
    // open it (someone else took the one instance first), another name is tried.
    const ScopedLocalMemory<PSECURITY_DESCRIPTOR> descriptor = OwnUserOnlyDescriptor();
    SECURITY_ATTRIBUTES ownUserOnly{};
    ownUserOnly.nLength = sizeof(SECURITY_ATTRIBUTES);
    ownUserOnly.lpSecurityDescriptor = descriptor.get();
    ownUserOnly.bInheritHandle = FALSE;
    for (int attempt = 0; attempt < 4 && descriptor && !hWritePipe_; ++attempt) {
        const std::wstring name = NewPipeName();
        hReadPipe_.reset(::CreateNamedPipeW(
            name.c_str(),
            PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
            kReadSize, 0, &ownUserOnly));
        if (!hReadPipe_) {
            continue;
        }
        // The encoder inherits its end.
        SECURITY_ATTRIBUTES inheritable{};
        inheritable.nLength = sizeof(SECURITY_ATTRIBUTES);
        inheritable.bInheritHandle = TRUE;
        hWritePipe_.reset(::CreateFileW(
            name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr));
        if (!hWritePipe_) {
            hReadPipe_.reset();
        }
    }
    readDone_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!hReadPipe_ || !hWritePipe_ || !readDone_) {
        ThrowLinkError(kPipeNotCreatedText);
    }
    readBuffer_.resize(kReadSize);
}

void EncoderPipe::StartRead() {
    read_ = OVERLAPPED{};
    read_.hEvent = readDone_.get();
    // Completed at once or not, the event is set when the read is done.
    if (!::ReadFile(hReadPipe_.get(), readBuffer_.data(), kReadSize, nullptr, &read_) &&
        ::GetLastError() != ERROR_IO_PENDING) {
        ThrowLinkError(kPipeNotReadText);
    }
    reading_ = true;
}

bool EncoderPipe::ReadCompleted(DWORD& size) {
    size = 0;
    if (!reading_) {
        return false;
    }
    if (!::GetOverlappedResult(hReadPipe_.get(), &read_, &size, FALSE)) {
        if (::GetLastError() == ERROR_IO_INCOMPLETE) {
            return false;
        }
        reading_ = false;
        ThrowLinkError(kPipeNotReadText);
    }
    reading_ = false;
    return true;
}

void EncoderPipe::SignalWaiting(bool waiting) noexcept {
    if (!readDone_) {
        return;
    }
    if (waiting) {
        ::SetEvent(readDone_.get());
        return;
    }
    // Reset first, then set again if the read is done: a read that completes
    // in between keeps its wake-up.
    ::ResetEvent(readDone_.get());
    if (reading_ && HasOverlappedIoCompleted(&read_)) {
        ::SetEvent(readDone_.get());
    }
}

void EncoderPipe::CancelRead() noexcept {
    if (reading_) {
        // The system may write into the buffer until the read has ended.
        ::CancelIo(hReadPipe_.get());
        DWORD size = 0;
        ::GetOverlappedResult(hReadPipe_.get(), &read_, &size, TRUE);
        reading_ = false;
    }
}

void EncoderPipe::Close() noexcept {
    CancelRead();
    CloseHandleIfOpen(hReadPipe_);
    CloseHandleIfOpen(hWritePipe_);
    CloseHandleIfOpen(readDone_);
}

} // namespace modTolvaneDrop
