// A program that pauses the stand-in encoder with the tool's own link, under
// the tool's own top-level exception filter and std::terminate handler, and
// then, when the test sets an event, ends as the tool would on a fault:
// "crash" raises an exception that nothing handles on its one thread; its own
// filter, beneath the tool's, keeps the crashed program alive, as the
// system's crash dialog does, so that the test can tell the tool's filter
// from the detach that the program's end brings. "terminate" calls
// std::terminate, which ends the program.
// Usage: pause_crash_helper ENCODER SCRIPT REPORT EVENT crash|terminate
// REPORT gets "debugger PID" or "suspension PID" once the encoder is paused.

#include "app/PauseRelease.h"
#include "encoder_link/EncoderLink.h"
#include "tests/support/EncoderLinkAccess.h"

#include <windows.h>

#include <shellapi.h>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

LONG WINAPI StayAlive(EXCEPTION_POINTERS*) {
    ::Sleep(INFINITE);
    return EXCEPTION_CONTINUE_SEARCH;
}

const char* NameOf(PauseWay way) {
    switch (way) {
    case PauseWay::Debugger:
        return "debugger";
    case PauseWay::Suspension:
        return "suspension";
    case PauseWay::None:
        break;
    }
    return "none";
}

} // namespace

int main() {
    int count = 0;
    wchar_t** const args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (args == nullptr || count != 6) {
        return 2;
    }
    ::SetUnhandledExceptionFilter(StayAlive);
    ReleasePausesOnUnhandledException();

    EncoderLink link;
    link.StartEncoder(args[1], args[2], L"-x l");
    std::vector<std::wstring_view> lines;
    const ULONGLONG giveUp = ::GetTickCount64() + 60000;
    while (lines.empty()) {
        if (!link.ReadLines(lines) || ::GetTickCount64() > giveUp) {
            return 3;
        }
        ::Sleep(10);
    }
    link.SuspendEncoder();

    const std::string report = std::string(NameOf(EncoderLinkAccess::PauseWayTaken(link))) + " " +
                               std::to_string(::GetProcessId(link.Process())) + "\n";
    const HANDLE file = ::CreateFileW(args[3], GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    ::WriteFile(file, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    ::CloseHandle(file);

    const HANDLE go = ::OpenEventW(SYNCHRONIZE, FALSE, args[4]);
    ::WaitForSingleObject(go, 60000);
    if (std::wstring_view(args[5]) == L"terminate") {
        std::terminate();
    }
    ::RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
    return 4;
}
