#pragma once
// Counting another process's kernel handles and GDI objects under Wine 8,
// where GetProcessHandleCount and GetGuiResources answer 0.
//
// Kernel handles: the system's handle list (NtQuerySystemInformation with
// SystemExtendedHandleInformation), which Wine fills from its server, holds
// every handle of every process with its owner.
// GDI objects: Wine keeps each process's GDI handle table in the memory that
// its PEB's GdiSharedHandleTable points at (under WoW64, in a 64-bit prefix,
// only its 64-bit PEB's); an entry whose type is not 0 is in use. A count is
// needed: the low 16 bits of a fresh brush are no measure, since Wine reuses
// the slot freed last, not the lowest free one.
//
// Deliberate leaks show that a count sees what it should: a handle of ours
// duplicated into the process, and a brush made there by a thread started at
// CreateSolidBrush (gdi32 lies at the same address in both processes; the
// brush comes back as the thread's exit code).

#include "win32/ScopedWin32.h"

#include <windows.h>

#include <cstdint>
#include <string>

class RemoteProbe {
  public:
    // `process` needs PROCESS_DUP_HANDLE, PROCESS_CREATE_THREAD,
    // PROCESS_QUERY_INFORMATION and PROCESS_VM_READ (a handle from
    // CreateProcess has them).
    explicit RemoteProbe(HANDLE process);

    // Empty when the probe can work on the process; otherwise why not.
    std::string Unusable() const;

    // The process's kernel handles and GDI objects now; -1 on failure.
    int HandleCount() const;
    int GdiObjectCount() const;

    // Deliberate leaks, to show that the counts see them, and their release.
    uintptr_t LeakHandle() const;
    void ReleaseHandle(uintptr_t remoteHandle) const;
    uint32_t LeakBrush() const;
    void ReleaseBrush(uint32_t remoteBrush) const;

  private:
    // Runs `routine(argument)` on a new thread of the process; its exit code.
    bool RunRemote(FARPROC routine, uintptr_t argument, DWORD& result) const;

    HANDLE process_; // the caller's
    DWORD processId_;
    AutoCloseHandle probe_; // an event of ours, the one duplicated
    FARPROC createSolidBrush_ = nullptr;
    FARPROC deleteObject_ = nullptr;
};

// Where the module of that file name (such as L"gdi32.dll") is loaded in the
// process, or null: read from the system's list of its modules, which holds
// 64-bit addresses whole (a thread's exit code holds only 32 bits).
const void* RemoteModuleBase(DWORD processId, const wchar_t* moduleName);
