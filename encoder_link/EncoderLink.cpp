#include "encoder_link/EncoderLink.h"

#include "win32/ScopedWin32.h"

#include <vector>

namespace {

// The record sizes the encoder's start has always used on 32-bit Windows.
static_assert(sizeof(void*) != 4 || sizeof(SECURITY_ATTRIBUTES) == 12, "SECURITY_ATTRIBUTES");
static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOA) == 68, "STARTUPINFOA");

// How long the Stop button may wait for the encoder's window: long enough for a
// healthy window to handle the request, short enough that a hung one never
// freezes the tool.
constexpr UINT kCloseRequestTimeoutMs = 100;

[[noreturn]] void ThrowLinkError(const std::wstring& description) {
    throw EncodeError{kEncoderLinkErrorNumber, description};
}

// The ANSI form of `text`, or false if a character has no exact counterpart:
// a best-fit substitute would name another file or change the arguments.
bool ToAnsi(const std::wstring& text, std::string& ansi) {
    ansi.clear();
    if (text.empty()) {
        return true;
    }
    const int wideLength = static_cast<int>(text.size());
    BOOL usedDefaultChar = FALSE;
    const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), wideLength,
                                           nullptr, 0, nullptr, &usedDefaultChar);
    if (size <= 0 || usedDefaultChar) {
        return false;
    }
    ansi.resize(static_cast<std::size_t>(size));
    usedDefaultChar = FALSE;
    const int written = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), wideLength,
                                              &ansi[0], size, nullptr, &usedDefaultChar);
    return written == size && !usedDefaultChar;
}

bool PeekWaitingBytes(HANDLE pipe, DWORD& waiting) {
    waiting = 0;
    return ::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) != FALSE;
}

} // namespace

EncoderLink::~EncoderLink() {
    CloseEncoder(*this);
}

void ResetEncoderLink(EncoderLink& link) {
    link.ProcessInfo = PROCESS_INFORMATION{};
    link.hReadPipe = nullptr;
    link.hWritePipe = nullptr;
    link.Pending.clear();
    link.PendingBytes.clear();
    link.LeadBytes = LeadByteTable{};
}

std::wstring QuoteArg(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

std::wstring BuildArguments(const std::wstring& sourcePath, const std::wstring& options) {
    std::wstring arguments = QuoteArg(sourcePath) + L" -f";
    if (!options.empty()) {
        arguments += L" " + options;
    }
    return arguments;
}

LeadByteTable LeadBytesOf(UINT codePage) {
    LeadByteTable table{};
    CPINFO info{};
    if (!::GetCPInfo(codePage, &info)) {
        return table;
    }
    // LeadByte holds up to six inclusive ranges, ended by a pair of zeros.
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
        for (unsigned byte = info.LeadByte[i]; byte <= info.LeadByte[i + 1]; ++byte) {
            table[byte] = true;
        }
    }
    return table;
}

std::wstring DecodeReceived(UINT codePage, const LeadByteTable& leadBytes,
                            std::string& pendingBytes, const char* bytes, std::size_t size) {
    pendingBytes.append(bytes, size);
    const std::size_t complete =
        CompleteCharactersLength(pendingBytes.data(), pendingBytes.size(), leadBytes);
    std::wstring text;
    if (complete > 0) {
        const int ansiLength = static_cast<int>(complete);
        const int length =
            ::MultiByteToWideChar(codePage, 0, pendingBytes.data(), ansiLength, nullptr, 0);
        if (length > 0) {
            text.resize(static_cast<std::size_t>(length));
            ::MultiByteToWideChar(codePage, 0, pendingBytes.data(), ansiLength, &text[0], length);
        }
    }
    pendingBytes.erase(0, complete);
    return text;
}

void StartEncoder(EncoderLink& link, const std::wstring& exePath, const std::wstring& sourcePath,
                  const std::wstring& options) {
    // Checked before anything is opened. A quote would end the quoted path
    // early and turn the rest of it into arguments of the encoder.
    if (sourcePath.find(L'"') != std::wstring::npos) {
        ThrowLinkError(L"The source file's path contains a double quote, which the encoder "
                       L"cannot receive: " +
                       sourcePath);
    }
    std::string ansiExePath;
    if (!ToAnsi(exePath, ansiExePath)) {
        ThrowLinkError(L"The encoder's path contains characters that cannot be used to start it: " +
                       exePath);
    }
    std::string ansiCommandLine;
    if (!ToAnsi(L"x " + BuildArguments(sourcePath, options), ansiCommandLine)) {
        ThrowLinkError(L"The source file's path contains characters that the encoder cannot "
                       L"receive: " +
                       sourcePath);
    }

    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof(SECURITY_ATTRIBUTES);
    inheritable.lpSecurityDescriptor = nullptr;
    inheritable.bInheritHandle = TRUE;

    if (!::CreatePipe(&link.hReadPipe, &link.hWritePipe, &inheritable, 0)) {
        link.hReadPipe = nullptr;
        link.hWritePipe = nullptr;
        ThrowLinkError(L"Unable to create a pipe.");
    }
    // Only the write end is for the encoder. Were the read end inherited too,
    // the encoder (and anything it starts) would hold both ends of its own pipe.
    if (!::SetHandleInformation(link.hReadPipe, HANDLE_FLAG_INHERIT, 0)) {
        ThrowLinkError(L"Unable to create a pipe.");
    }
    link.LeadBytes = LeadBytesOf(CP_ACP);

    STARTUPINFOA startup{};
    startup.cb = sizeof(STARTUPINFOA);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = link.hWritePipe;
    startup.hStdError = nullptr;

    // CreateProcessA may write into the command line, so it gets its own copy.
    std::vector<char> commandLine(ansiCommandLine.begin(), ansiCommandLine.end());
    commandLine.push_back('\0');
    if (!::CreateProcessA(ansiExePath.c_str(), commandLine.data(), &inheritable, &inheritable, TRUE,
                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &link.ProcessInfo)) {
        link.ProcessInfo = PROCESS_INFORMATION{};
        ThrowLinkError(L"Unable to create the process, make sure the EXE path is correct.");
    }
}

bool ReadAvailable(EncoderLink& link, std::wstring& text) {
    text.clear();
    DWORD waiting = 0;
    if (!PeekWaitingBytes(link.hReadPipe, waiting)) {
        ThrowLinkError(L"Unable to peek at the pipe.");
    }
    if (waiting == 0) {
        if (IsEncoderRunning(link)) {
            return true;
        }
        // It may have written its last lines between the look at the pipe and
        // the look at its exit; they are in the pipe now, so look once more.
        if (!PeekWaitingBytes(link.hReadPipe, waiting)) {
            ThrowLinkError(L"Unable to peek at the pipe.");
        }
        if (waiting == 0) {
            return false;
        }
    }

    std::string bytes(waiting, '\0');
    DWORD received = 0;
    if (!::ReadFile(link.hReadPipe, &bytes[0], waiting, &received, nullptr)) {
        ThrowLinkError(L"Unable to read from the pipe.");
    }
    text = DecodeReceived(CP_ACP, link.LeadBytes, link.PendingBytes, bytes.data(), received);
    return true;
}

bool ReadLines(EncoderLink& link, std::vector<std::wstring>& lines) {
    std::wstring text;
    if (!ReadAvailable(link, text)) {
        return false;
    }
    TakeLines(link.Pending, text, lines);
    return true;
}

bool IsEncoderRunning(const EncoderLink& link) {
    // A failed wait (no process, or a bad handle) counts as ended.
    return ::WaitForSingleObject(link.ProcessInfo.hProcess, 0) == WAIT_TIMEOUT;
}

void RequestEncoderClose(const EncoderLink& link, uint32_t window) {
    if (window == 0 || link.ProcessInfo.dwProcessId == 0) {
        return;
    }
    // Window handles are 32 bits wide everywhere; 64-bit Windows sign-extends them.
    const HWND target = reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(window)));
    if (!::IsWindow(target)) {
        return;
    }
    // The handle comes from the encoder's output: it may name any window, or
    // one whose handle was reused after the encoder's own window went away.
    DWORD owner = 0;
    ::GetWindowThreadProcessId(target, &owner);
    if (owner != link.ProcessInfo.dwProcessId) {
        return;
    }
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(target, WM_CLOSE, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                          kCloseRequestTimeoutMs, &result);
}

void CloseEncoder(EncoderLink& link) {
    CloseHandleIfOpen(link.ProcessInfo.hProcess);
    CloseHandleIfOpen(link.ProcessInfo.hThread);
    CloseHandleIfOpen(link.hReadPipe);
    CloseHandleIfOpen(link.hWritePipe);
    // Once its handle is closed the process id may be reused by another
    // program, whose windows a late Stop must not reach.
    link.ProcessInfo.dwProcessId = 0;
    link.ProcessInfo.dwThreadId = 0;
}
