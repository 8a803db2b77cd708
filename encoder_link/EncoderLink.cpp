#include "encoder_link/EncoderLink.h"

#include "encoder_link/core/CommandLine.h"
#include "encoder_link/core/EncodeError.h"
#include "encoder_link/core/EncoderMessage.h"
#include "encoder_link/core/LinkText.h"
#include "text/NumberWriters.h"

#include <sddl.h>

#include <vector>

namespace {

// The record sizes of the encoder's start on 32-bit Windows.
static_assert(sizeof(void*) != 4 || sizeof(SECURITY_ATTRIBUTES) == 12, "SECURITY_ATTRIBUTES");
static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOA) == 68, "STARTUPINFOA");
static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOEXA) == 72, "STARTUPINFOEXA");

[[noreturn]] void ThrowLinkError(const std::wstring& description) {
    throw EncodeError{kEncoderLinkErrorNumber, description};
}

// A name no other pipe has: the process id and the performance counter,
// with a new counter value on each try.
std::wstring NewPipeName() {
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    return L"\\\\.\\pipe\\TolvaneDrop." + HexText(::GetCurrentProcessId()) + L"." +
           HexText(static_cast<unsigned long long>(counter.QuadPart));
}

UINT ResolvedCodePage(UINT codePage) {
    return codePage == CP_ACP ? ::GetACP() : codePage;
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

// A handle the encoder inherits.
SECURITY_ATTRIBUTES Inheritable() {
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof(SECURITY_ATTRIBUTES);
    attributes.lpSecurityDescriptor = nullptr;
    attributes.bInheritHandle = TRUE;
    return attributes;
}

} // namespace

CodePageLayout LayoutOfCodePage(UINT codePage) {
    CodePageLayout layout;
    codePage = ResolvedCodePage(codePage);
    if (codePage == CP_UTF8) {
        layout.Utf8 = true;
        return layout;
    }
    CPINFO info{};
    if (!::GetCPInfo(codePage, &info)) {
        return layout;
    }
    // LeadByte holds up to six inclusive ranges, ended by a pair of zeros.
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
        for (unsigned byte = info.LeadByte[i]; byte <= info.LeadByte[i + 1]; ++byte) {
            layout.LeadBytes[byte] = true;
        }
    }
    return layout;
}

std::wstring DecodeReceived(UINT codePage, const CodePageLayout& layout, std::string& pendingBytes,
                            const char* bytes, std::size_t size) {
    // Straight from the read's buffer unless a character's start waits.
    if (!pendingBytes.empty()) {
        pendingBytes.append(bytes, size);
        bytes = pendingBytes.data();
        size = pendingBytes.size();
    }
    const std::size_t complete = CompleteCharactersLength(bytes, size, layout);
    // The encoder's output is mostly ASCII, which needs no call of the system.
    const NonAsciiSpan span = NonAsciiSpanOf(bytes, complete);
    const int spanBytes = static_cast<int>(span.End - span.Begin);
    const int spanLength = spanBytes > 0 ? ::MultiByteToWideChar(codePage, 0, bytes + span.Begin,
                                                                 spanBytes, nullptr, 0)
                                         : 0;
    std::wstring text(span.Begin + static_cast<std::size_t>(spanLength > 0 ? spanLength : 0) +
                          (complete - span.End),
                      L'\0');
    WidenAscii(bytes, span.Begin, &text[0]);
    if (spanLength > 0) {
        ::MultiByteToWideChar(codePage, 0, bytes + span.Begin, spanBytes, &text[span.Begin],
                              spanLength);
    }
    WidenAscii(bytes + span.End, complete - span.End, &text[text.size() - (complete - span.End)]);
    if (bytes == pendingBytes.data()) {
        pendingBytes.erase(0, complete);
    } else {
        pendingBytes.assign(bytes + complete, size - complete);
    }
    return text;
}

static_assert(kNoBestFitChars == WC_NO_BEST_FIT_CHARS, "WC_NO_BEST_FIT_CHARS");
static_assert(kErrInvalidChars == WC_ERR_INVALID_CHARS, "WC_ERR_INVALID_CHARS");
static_assert(kUtf8CodePage == CP_UTF8, "CP_UTF8");

bool ToAnsi(UINT codePage, const std::wstring& text, std::string& ansi) {
    ansi.clear();
    if (text.empty()) {
        return true;
    }
    codePage = ResolvedCodePage(codePage);
    const ExactConversion exact = ExactConversionFor(codePage);
    const int wideLength = static_cast<int>(text.size());
    BOOL usedDefaultChar = FALSE;
    BOOL* const usedDefault = exact.AsksUsedDefaultChar ? &usedDefaultChar : nullptr;
    const int size = ::WideCharToMultiByte(codePage, exact.Flags, text.data(), wideLength, nullptr,
                                           0, nullptr, usedDefault);
    if (size <= 0 || usedDefaultChar) {
        return false;
    }
    ansi.resize(static_cast<std::size_t>(size));
    const int written = ::WideCharToMultiByte(codePage, exact.Flags, text.data(), wideLength,
                                              &ansi[0], size, nullptr, usedDefault);
    return written == size && !usedDefaultChar;
}

void EncoderLink::ResetEncoderLink() noexcept {
    CloseEncoder();
    framer_.Clear();
    received_.clear();
    pendingBytes_.clear();
    ansiLayout_ = CodePageLayout{};
}

void EncoderLink::StartEncoder(const std::wstring& exePath, const std::wstring& sourcePath,
                               const std::wstring& options) {
    ResetEncoderLink();
    // Checked before anything is opened.
    const std::wstring commandLineText = EncoderCommandLine(sourcePath, options);
    std::string ansiExePath;
    if (!ToAnsi(CP_ACP, exePath, ansiExePath)) {
        ThrowLinkError(UnusableEncoderPathText(exePath));
    }
    std::string ansiCommandLine;
    if (!ToAnsi(CP_ACP, commandLineText, ansiCommandLine)) {
        ThrowLinkError(UnsendableSourcePathText(sourcePath));
    }

    CreatePipe();
    OpenNulDevice();
    ansiLayout_ = LayoutOfCodePage(CP_ACP);

    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof(STARTUPINFOEXA);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nulInput_.get();
    startup.StartupInfo.hStdOutput = hWritePipe_.get();
    startup.StartupInfo.hStdError = nulError_.get();

    // The encoder inherits these three and no other handle of the tool's
    // process, whatever else is inheritable there (what the program that
    // started the tool left so, another run's ends). The list holds a pointer
    // to the array until it is deleted.
    HANDLE inherited[] = {hWritePipe_.get(), nulInput_.get(), nulError_.get()};
    ScopedProcThreadAttributeList attributes(1);
    if (!attributes ||
        !::UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                     inherited, sizeof(inherited), nullptr, nullptr)) {
        ThrowLinkError(kProcessNotCreatedText);
    }
    startup.lpAttributeList = attributes.get();

    // CreateProcessA may write into the command line, so it gets its own copy.
    std::vector<char> commandLine(ansiCommandLine.begin(), ansiCommandLine.end());
    commandLine.push_back('\0');
    PROCESS_INFORMATION started{};
    if (!::CreateProcessA(ansiExePath.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                          &startup.StartupInfo, &started)) {
        ThrowLinkError(kProcessNotCreatedText);
    }
    process_.reset(started.hProcess);
    thread_.reset(started.hThread);
    processId_ = started.dwProcessId;
    StartRead();
}

void EncoderLink::CreatePipe() {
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
        SECURITY_ATTRIBUTES inheritable = Inheritable();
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

void EncoderLink::OpenNulDevice() {
    SECURITY_ATTRIBUTES inheritable = Inheritable();
    nulInput_.reset(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    nulError_.reset(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!nulInput_ || !nulError_) {
        ThrowLinkError(kProcessNotCreatedText);
    }
}

void EncoderLink::StartRead() {
    read_ = OVERLAPPED{};
    read_.hEvent = readDone_.get();
    // Completed at once or not, the event is set when the read is done.
    if (!::ReadFile(hReadPipe_.get(), readBuffer_.data(), kReadSize, nullptr, &read_) &&
        ::GetLastError() != ERROR_IO_PENDING) {
        ThrowLinkError(kPipeNotReadText);
    }
    reading_ = true;
}

bool EncoderLink::ReadCompleted(DWORD& size) {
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

void EncoderLink::CancelRead() noexcept {
    if (reading_) {
        // The system may write into the buffer until the read has ended.
        ::CancelIo(hReadPipe_.get());
        DWORD size = 0;
        ::GetOverlappedResult(hReadPipe_.get(), &read_, &size, TRUE);
        reading_ = false;
    }
}

bool EncoderLink::ReadAvailable(std::wstring& text) {
    text.clear();
    DWORD received = 0;
    if (!ReadCompleted(received)) {
        if (IsEncoderRunning()) {
            return true;
        }
        // It may have written its last output between the look at the read
        // and the look at its exit; the read has it now, so look once more.
        if (!ReadCompleted(received)) {
            return false;
        }
    }
    text = DecodeReceived(CP_ACP, ansiLayout_, pendingBytes_, readBuffer_.data(), received);
    StartRead(); // the buffer is free again: the output flows on while the lines are handled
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
    // A failed wait (no process, or a bad handle) counts as ended.
    return ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

bool EncoderLink::RequestEncoderClose(uint32_t window) noexcept {
    if (window == 0 || processId_ == 0) {
        return false;
    }
    // Window handles are 32 bits wide everywhere; 64-bit Windows sign-extends them.
    const HWND target = reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(window)));
    if (!::IsWindow(target)) {
        return false;
    }
    // The handle comes from the encoder's output: it may name any window, or
    // one whose handle was reused after the encoder's own window went away.
    DWORD owner = 0;
    ::GetWindowThreadProcessId(target, &owner);
    if (owner != processId_) {
        return false;
    }
    // A sent message that nobody waits for: the tool never blocks on a busy or
    // hung window, and Windows never withdraws it (as it withdraws one that a
    // time-out ended before the window took it). The encoder handles it,
    // before its posted messages, once its window's thread looks at them.
    return ::SendNotifyMessageW(target, WM_CLOSE, 0, 0) != FALSE;
}

void EncoderLink::SetLowPriority(bool low) noexcept {
    SetProcessLowPriority(process_.get(), low);
}

void EncoderLink::SuspendEncoder() {
    suspended_.Suspend(processId_);
}

void EncoderLink::ResumeEncoder() noexcept {
    suspended_.Resume();
}

uint32_t EncoderLink::ExitCode() const noexcept {
    return ProcessExitCode(process_.get());
}

void EncoderLink::CloseEncoder() noexcept {
    // The tool never leaves an encoder that it let go of suspended.
    suspended_.Resume();
    CancelRead();
    process_.reset();
    thread_.reset();
    hReadPipe_.reset();
    hWritePipe_.reset();
    nulInput_.reset();
    nulError_.reset();
    readDone_.reset();
    // Once its handle is closed the process id may be reused by another
    // program, whose windows a late request must not reach.
    processId_ = 0;
}
