#include "RemoteProbe.h"

#include "WaitFor.h"

#include <tlhelp32.h>

namespace {

// Where gdi32 is loaded in the process, or null.
const void* RemoteGdiBase(HANDLE process) {
    const void* base = nullptr;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, ::GetProcessId(process));
    if (snapshot == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (BOOL more = ::Module32FirstW(snapshot, &module); more; more = ::Module32NextW(snapshot, &module)) {
        if (_wcsicmp(module.szModule, L"gdi32.dll") == 0) {
            base = module.modBaseAddr;
            break;
        }
    }
    ::CloseHandle(snapshot);
    return base;
}

} // namespace

RemoteProbe::RemoteProbe(HANDLE process) : process_(process) {
    probe_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const HMODULE gdi = ::GetModuleHandleW(L"gdi32.dll");
    if (gdi != nullptr) {
        createSolidBrush_ = ::GetProcAddress(gdi, "CreateSolidBrush");
        deleteObject_ = ::GetProcAddress(gdi, "DeleteObject");
    }
}

RemoteProbe::~RemoteProbe() {
    if (probe_ != nullptr) {
        ::CloseHandle(probe_);
    }
}

std::string RemoteProbe::Unusable() const {
    const HMODULE gdi = ::GetModuleHandleW(L"gdi32.dll");
    if (probe_ == nullptr || gdi == nullptr || createSolidBrush_ == nullptr || deleteObject_ == nullptr) {
        return "gdi32 is not loaded in the test";
    }
    const void* remote = RemoteGdiBase(process_);
    if (remote != gdi) {
        return "gdi32 lies at another address in the process";
    }
    return "";
}

bool RemoteProbe::RunRemote(FARPROC routine, uintptr_t argument, DWORD& result) const {
    // Both routines take one 32-bit argument and are WINAPI, as a thread routine is.
    const auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(routine));
    HANDLE thread = ::CreateRemoteThread(process_, nullptr, 0, start, reinterpret_cast<void*>(argument), 0, nullptr);
    if (thread == nullptr) {
        return false;
    }
    const bool ended = ::WaitForSingleObject(thread, kGenerousWaitMs) == WAIT_OBJECT_0 &&
                       ::GetExitCodeThread(thread, &result) != FALSE;
    ::CloseHandle(thread);
    return ended;
}

uintptr_t RemoteProbe::LeakHandle() const {
    HANDLE remote = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), probe_, process_, &remote, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return 0;
    }
    return reinterpret_cast<uintptr_t>(remote);
}

void RemoteProbe::ReleaseHandle(uintptr_t remoteHandle) const {
    // Closed in the process by taking it back here; Wine wants a target process
    // even with DUPLICATE_CLOSE_SOURCE.
    HANDLE back = nullptr;
    if (::DuplicateHandle(process_, reinterpret_cast<HANDLE>(remoteHandle), ::GetCurrentProcess(), &back, 0, FALSE,
                          DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS) &&
        back != nullptr) {
        ::CloseHandle(back);
    }
}

uintptr_t RemoteProbe::NextHandleSlot() const {
    const uintptr_t remote = LeakHandle();
    if (remote == 0) {
        return 0;
    }
    ReleaseHandle(remote);
    return remote / 4;
}

uint32_t RemoteProbe::LeakBrush() const {
    DWORD brush = 0;
    if (!RunRemote(createSolidBrush_, RGB(1, 2, 3), brush)) {
        return 0;
    }
    return brush;
}

void RemoteProbe::ReleaseBrush(uint32_t remoteBrush) const {
    DWORD deleted = 0;
    RunRemote(deleteObject_, remoteBrush, deleted);
}

uint32_t RemoteProbe::NextGdiSlot() const {
    const uint32_t brush = LeakBrush();
    if (brush == 0) {
        return 0;
    }
    ReleaseBrush(brush);
    // The high bits count reuses of the slot; the low 16 are the slot.
    return brush & 0xFFFF;
}
