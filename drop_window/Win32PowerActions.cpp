#include "drop_window/Win32PowerActions.h"

#include "drop_window/core/ShutdownRoute.h"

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
    // A reason of the system's predefined list ("Other (Planned)"): one
    // outside it is logged without a title. Nothing is forced: a program
    // that is only busy past the system's timeout is not ended (as it would
    // be with EWX_FORCEIFHUNG, and with SHUTDOWN_FORCE_SELF every program of
    // the session is), the shutdown waits for it or the user cancels, and
    // nobody loses work; at worst the computer stays on with the Done box.
    constexpr DWORD kReason =
        SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_MINOR_OTHER | SHTDN_REASON_FLAG_PLANNED;
    // No SHUTDOWN_FORCE_OTHERS: with other people signed in it refuses, and
    // the refusal is shown. No grace period, so no warning of the system's
    // own comes first, and no SHUTDOWN_HYBRID: a full shutdown, as before.
    using InitiateShutdownFunction = DWORD(WINAPI*)(LPWSTR, LPWSTR, DWORD, DWORD, DWORD);
    const ScopedLibrary advapi = LoadSystemLibrary(L"advapi32.dll");
    const auto initiateShutdown =
        LibraryFunction<InitiateShutdownFunction>(advapi.get(), "InitiateShutdownW");
    const DWORD result = initiateShutdown == nullptr
                             ? ERROR_PROC_NOT_FOUND
                             : initiateShutdown(nullptr, nullptr, 0, SHUTDOWN_POWEROFF, kReason);
    switch (AfterInitiateShutdown(initiateShutdown != nullptr, result)) {
    case ShutdownRoute::Asked:
        return {};
    case ShutdownRoute::Refused:
        return Refused(result);
    case ShutdownRoute::AskExitWindowsInstead:
        break;
    }
    // It returns at once: the shutdown goes on and asks every program (this
    // one too) whether the session may end.
    if (!::ExitWindowsEx(EWX_POWEROFF, kReason)) {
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

bool Win32PowerActions::CanSleep() const {
    using GetPwrCapabilitiesFunction = BOOLEAN(WINAPI*)(PSYSTEM_POWER_CAPABILITIES);
    const ScopedLibrary powrprof = LoadSystemLibrary(L"powrprof.dll");
    const auto getPwrCapabilities =
        LibraryFunction<GetPwrCapabilitiesFunction>(powrprof.get(), "GetPwrCapabilities");
    SYSTEM_POWER_CAPABILITIES capabilities{};
    if (getPwrCapabilities == nullptr || !getPwrCapabilities(&capabilities)) {
        return true; // the system does not say: Sleep tries, and says why not
    }
    // SetSuspendState enters one of S1-S3. Modern Standby computers have none
    // of them (they report S0 low power idle, AoAc, instead); S4 is
    // hibernation, which the tool never asks for.
    return capabilities.SystemS1 || capabilities.SystemS2 || capabilities.SystemS3;
}
