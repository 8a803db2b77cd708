#pragma once
// Counting another process's kernel handles and GDI objects under Wine 8,
// where GetProcessHandleCount and GetGuiResources answer 0. Wine hands out the
// lowest free slot, so the next slot stays the same across clean cycles and
// grows once a cycle leaks.
//
// Kernel handles: a handle of ours duplicated into the process lands in its
// lowest free slot; it is closed there again at once.
// GDI objects: a thread started in the process at CreateSolidBrush makes a
// brush there (gdi32 lies at the same address in both processes) and hands
// it back as its exit code; a second thread deletes it with DeleteObject.

#include <windows.h>

#include <cstdint>
#include <string>

class RemoteProbe {
  public:
    // `process` needs PROCESS_DUP_HANDLE, PROCESS_CREATE_THREAD and
    // PROCESS_QUERY_INFORMATION (a handle from CreateProcess has them).
    explicit RemoteProbe(HANDLE process);
    ~RemoteProbe();
    RemoteProbe(const RemoteProbe&) = delete;
    RemoteProbe& operator=(const RemoteProbe&) = delete;

    // Empty when the probe can work on the process; otherwise why not.
    std::string Unusable() const;

    // Slot of the process's next kernel handle (handle value / 4); 0 on failure.
    uintptr_t NextHandleSlot() const;
    // Slot of the process's next GDI object (the low 16 bits of its handle); 0 on failure.
    uint32_t NextGdiSlot() const;

    // Deliberate leaks, to show that the probe sees them, and their release.
    uintptr_t LeakHandle() const;
    void ReleaseHandle(uintptr_t remoteHandle) const;
    uint32_t LeakBrush() const;
    void ReleaseBrush(uint32_t remoteBrush) const;

  private:
    // Runs `routine(argument)` on a new thread of the process; its exit code.
    bool RunRemote(FARPROC routine, uintptr_t argument, DWORD& result) const;

    HANDLE process_;
    HANDLE probe_ = nullptr; // an event of ours, the one duplicated each time
    FARPROC createSolidBrush_ = nullptr;
    FARPROC deleteObject_ = nullptr;
};
