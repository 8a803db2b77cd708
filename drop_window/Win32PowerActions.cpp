#include "drop_window/Win32PowerActions.h"

#include "win32/ScopedWin32.h"
#include "win32/SystemLibrary.h"

#include <windows.h>

namespace {

// The system's own description of `code`, in the user's language.
PowerOutcome Refused(DWORD code) {
    PowerOutcome outcome;
    outcome.Done = false;
    outcome.ErrorCode = code;
    wchar_t message[512];
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                         0, message, sizeof message / sizeof message[0], nullptr);
    outcome.SystemMessage.assign(message, length);
    return outcome;
}

// Enables SE_SHUTDOWN_NAME, which every account that may shut down has but
// holds disabled; ERROR_SUCCESS, or why not.
DWORD EnableShutdownPrivilege() {
    using OpenProcessTokenFunction = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
    using LookupPrivilegeValueFunction = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, PLUID);
    using AdjustTokenPrivilegesFunction =
        BOOL(WINAPI*)(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD);
    const ScopedLibrary advapi = LoadSystemLibrary(L"advapi32.dll");
    const auto openProcessToken =
        LibraryFunction<OpenProcessTokenFunction>(advapi.get(), "OpenProcessToken");
    const auto lookupPrivilegeValue =
        LibraryFunction<LookupPrivilegeValueFunction>(advapi.get(), "LookupPrivilegeValueW");
    const auto adjustTokenPrivileges =
        LibraryFunction<AdjustTokenPrivilegesFunction>(advapi.get(), "AdjustTokenPrivileges");
    if (openProcessToken == nullptr || lookupPrivilegeValue == nullptr ||
        adjustTokenPrivileges == nullptr) {
        return ::GetLastError();
    }
    AutoCloseHandle token;
    if (!openProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                          token.out())) {
        return ::GetLastError();
    }
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!lookupPrivilegeValue(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) ||
        !adjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr)) {
        return ::GetLastError();
    }
    // A token without the privilege succeeds too, and says so only here:
    // ERROR_NOT_ALL_ASSIGNED.
    return ::GetLastError();
}

} // namespace

PowerOutcome Win32PowerActions::ShutDown() {
    const DWORD privilege = EnableShutdownPrivilege();
    if (privilege != ERROR_SUCCESS) {
        return Refused(privilege);
    }
    // It returns at once: the shutdown goes on, asks every program (this one
    // too) whether the session may end, and ends only hung ones itself.
    if (!::ExitWindowsEx(EWX_POWEROFF | EWX_FORCEIFHUNG, SHTDN_REASON_MAJOR_APPLICATION |
                                                             SHTDN_REASON_MINOR_OTHER |
                                                             SHTDN_REASON_FLAG_PLANNED)) {
        return Refused(::GetLastError());
    }
    return {};
}

PowerOutcome Win32PowerActions::Sleep() {
    const DWORD privilege = EnableShutdownPrivilege();
    if (privilege != ERROR_SUCCESS) {
        return Refused(privilege);
    }
    using SetSuspendStateFunction = BOOLEAN(WINAPI*)(BOOLEAN, BOOLEAN, BOOLEAN);
    const ScopedLibrary powrprof = LoadSystemLibrary(L"powrprof.dll");
    const auto setSuspendState =
        LibraryFunction<SetSuspendStateFunction>(powrprof.get(), "SetSuspendState");
    if (setSuspendState == nullptr) {
        return Refused(::GetLastError());
    }
    // No hibernation, not forced, wake events allowed; it returns once the
    // computer has woken again.
    if (!setSuspendState(FALSE, FALSE, FALSE)) {
        return Refused(::GetLastError());
    }
    return {};
}
