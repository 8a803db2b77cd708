#include "encoder_link/EncoderProcess.h"

#include "encoder_link/core/CommandLine.h"
#include "encoder_link/core/EncodeError.h"
#include "encoder_link/core/LinkText.h"
#include "win32/AnsiConversion.h"

#include <vector>

namespace modTolvaneDrop {

// The record sizes of the encoder's start on 32-bit Windows.
static_assert(sizeof(void*) != 4 || sizeof(SECURITY_ATTRIBUTES) == 12, "SECURITY_ATTRIBUTES");
static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOA) == 68, "STARTUPINFOA");
static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOEXA) == 72, "STARTUPINFOEXA");

AnsiCommand AnsiCommandFor(const std::wstring& exePath, const std::wstring& sourcePath,
                           const std::wstring& options) {
    const std::wstring commandLineText = EncoderCommandLine(sourcePath, options);
    AnsiCommand command;
    if (!ToAnsi(CP_ACP, exePath, command.ExePath)) {
        ThrowLinkError(UnusableEncoderPathText(exePath));
    }
    if (!ToAnsi(CP_ACP, commandLineText, command.CommandLine)) {
        ThrowLinkError(UnsendableSourcePathText(sourcePath));
    }
    return command;
}

void EncoderProcess::Start(const AnsiCommand& command, HANDLE output) {
    OpenNulDevice();

    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof(STARTUPINFOEXA);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nulInput_.get();
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = nulError_.get();

    // The encoder inherits these three and no other handle of the tool's
    // process, whatever else is inheritable there (what the program that
    // started the tool left so, another run's ends). The list holds a pointer
    // to the array until it is deleted.
    HANDLE inherited[] = {output, nulInput_.get(), nulError_.get()};
    ScopedProcThreadAttributeList attributes(1);
    if (!attributes ||
        !::UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                     inherited, sizeof(inherited), nullptr, nullptr)) {
        ThrowLinkError(kProcessNotCreatedText);
    }
    startup.lpAttributeList = attributes.get();

    // CreateProcessA may write into the command line, so it gets its own copy.
    std::vector<char> commandLine(command.CommandLine.begin(), command.CommandLine.end());
    commandLine.push_back('\0');
    PROCESS_INFORMATION started{};
    if (!::CreateProcessA(command.ExePath.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                          &startup.StartupInfo, &started)) {
        ThrowLinkError(kProcessNotCreatedText);
    }
    processInfo_.hProcess.reset(started.hProcess);
    processInfo_.hThread.reset(started.hThread);
    processInfo_.dwProcessId = started.dwProcessId;
    processInfo_.dwThreadId = started.dwThreadId;
}

void EncoderProcess::OpenNulDevice() {
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof(SECURITY_ATTRIBUTES);
    inheritable.bInheritHandle = TRUE;
    nulInput_.reset(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    nulError_.reset(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!nulInput_ || !nulError_) {
        ThrowLinkError(kProcessNotCreatedText);
    }
}

bool EncoderProcess::IsRunning() const {
    // A failed wait (no process, or a bad handle) counts as ended.
    return ::WaitForSingleObject(processInfo_.hProcess.get(), 0) == WAIT_TIMEOUT;
}

void EncoderProcess::Close() noexcept {
    CloseHandleIfOpen(processInfo_.hProcess);
    CloseHandleIfOpen(processInfo_.hThread);
    CloseHandleIfOpen(nulInput_);
    CloseHandleIfOpen(nulError_);
    // Once its handle is closed the process id may be reused by another
    // program, whose windows a late request must not reach.
    processInfo_.dwProcessId = 0;
    processInfo_.dwThreadId = 0;
}

} // namespace modTolvaneDrop
