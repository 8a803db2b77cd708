#include "RemoteProbe.h"

#include "WaitFor.h"

#include "win32/ScopedWin32.h"

#include <tlhelp32.h>
#include <winternl.h>

#include <vector>

namespace {

constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);

struct ExtendedHandleEntry {
    void* Object;
    ULONG_PTR UniqueProcessId;
    ULONG_PTR HandleValue;
    ULONG GrantedAccess;
    USHORT CreatorBackTraceIndex;
    USHORT ObjectTypeIndex;
    ULONG HandleAttributes;
    ULONG Reserved;
};

struct ExtendedHandleInformation {
    ULONG_PTR NumberOfHandles;
    ULONG_PTR Reserved;
    ExtendedHandleEntry Handles[1];
};

// Wine's GDI handle table: 0x10000 entries of { UINT64 Object; ULONG Owner;
// USHORT Unique; UCHAR Type; UCHAR Flags; UINT64 UserPointer; }.
constexpr std::size_t kGdiEntries = 0x10000;
constexpr std::size_t kGdiEntrySize = 24;
constexpr std::size_t kGdiTypeOffset = 14;
// Where a 32-bit PEB keeps GdiSharedHandleTable.
constexpr std::size_t kPebGdiTableOffset = 0x94;
// Under WoW64 (a 32-bit program in a 64-bit prefix) Wine sets the table only
// in the process's 64-bit PEB, which it places one page below the 32-bit one;
// a 64-bit PEB keeps the table's address at 0xF8.
constexpr std::size_t kWow64PebBelow = 0x1000;
constexpr std::size_t kPeb64GdiTableOffset = 0xF8;

using QuerySystemInformation = NTSTATUS(WINAPI*)(ULONG, void*, ULONG, ULONG*);
using QueryInformationProcess = NTSTATUS(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);

FARPROC NtdllExport(const char* name) {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), name);
}

template <typename Function> Function NtdllFunction(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(NtdllExport(name)));
}

} // namespace

const void* RemoteModuleBase(DWORD processId, const wchar_t* moduleName) {
    const AutoCloseHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
    if (!snapshot) {
        return nullptr;
    }
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (BOOL more = ::Module32FirstW(snapshot.get(), &module); more;
         more = ::Module32NextW(snapshot.get(), &module)) {
        if (_wcsicmp(module.szModule, moduleName) == 0) {
            return module.modBaseAddr;
        }
    }
    return nullptr;
}

RemoteProbe::RemoteProbe(HANDLE process)
    : process_(process), processId_(::GetProcessId(process)),
      probe_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    const HMODULE gdi = ::GetModuleHandleW(L"gdi32.dll");
    if (gdi != nullptr) {
        createSolidBrush_ = ::GetProcAddress(gdi, "CreateSolidBrush");
        deleteObject_ = ::GetProcAddress(gdi, "DeleteObject");
    }
}

std::string RemoteProbe::Unusable() const {
    if (NtdllExport("wine_get_version") == nullptr) {
        return "not under Wine: the GDI count reads Wine's own handle table";
    }
    const HMODULE gdi = ::GetModuleHandleW(L"gdi32.dll");
    if (!probe_ || gdi == nullptr || createSolidBrush_ == nullptr || deleteObject_ == nullptr) {
        return "gdi32 is not loaded in the test";
    }
    if (RemoteModuleBase(processId_, L"gdi32.dll") != gdi) {
        return "gdi32 lies at another address in the process";
    }
    if (HandleCount() <= 0) {
        return "the system's handle list says nothing of the process";
    }
    if (GdiObjectCount() <= 0) {
        return "the process's GDI handle table cannot be read";
    }
    return "";
}

int RemoteProbe::HandleCount() const {
    const auto query = NtdllFunction<QuerySystemInformation>("NtQuerySystemInformation");
    if (query == nullptr) {
        return -1;
    }
    std::vector<unsigned char> buffer(1 << 20);
    ULONG needed = 0;
    NTSTATUS status = 0;
    while ((status = query(kSystemExtendedHandleInformation, buffer.data(),
                           static_cast<ULONG>(buffer.size()), &needed)) == kInfoLengthMismatch) {
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0) {
        return -1;
    }
    const auto* list = reinterpret_cast<const ExtendedHandleInformation*>(buffer.data());
    int count = 0;
    for (ULONG_PTR i = 0; i < list->NumberOfHandles; ++i) {
        if (list->Handles[i].UniqueProcessId == processId_) {
            ++count;
        }
    }
    return count;
}

int RemoteProbe::GdiObjectCount() const {
    const auto query = NtdllFunction<QueryInformationProcess>("NtQueryInformationProcess");
    PROCESS_BASIC_INFORMATION basic{};
    ULONG size = 0;
    if (query == nullptr ||
        query(process_, ProcessBasicInformation, &basic, sizeof basic, &size) != 0 ||
        basic.PebBaseAddress == nullptr) {
        return -1;
    }
    const auto* peb = reinterpret_cast<const unsigned char*>(basic.PebBaseAddress);
    BOOL wow64 = FALSE;
    if (!::IsWow64Process(process_, &wow64)) {
        return -1;
    }
    // A 64-bit test sees the 64-bit PEB of any process; a 32-bit one sees the
    // 32-bit PEB, and under WoW64 finds the 64-bit one below it.
    const bool sixtyFourBitPeb = sizeof(void*) == 8 || wow64;
    const unsigned char* at = sizeof(void*) == 8 ? peb + kPeb64GdiTableOffset
                              : wow64            ? peb - kWow64PebBelow + kPeb64GdiTableOffset
                                                 : peb + kPebGdiTableOffset;
    uint64_t table = 0;
    SIZE_T read = 0;
    if (!::ReadProcessMemory(process_, at, &table,
                             sixtyFourBitPeb ? sizeof(uint64_t) : sizeof(uint32_t), &read) ||
        table == 0 || static_cast<uint64_t>(static_cast<uintptr_t>(table)) != table) {
        return -1;
    }
    std::vector<unsigned char> entries(kGdiEntries * kGdiEntrySize);
    if (!::ReadProcessMemory(process_, reinterpret_cast<const void*>(static_cast<uintptr_t>(table)),
                             entries.data(), entries.size(), &read) ||
        read != entries.size()) {
        return -1;
    }
    int count = 0;
    for (std::size_t i = 0; i < kGdiEntries; ++i) {
        if (entries[i * kGdiEntrySize + kGdiTypeOffset] != 0) {
            ++count;
        }
    }
    return count;
}

bool RemoteProbe::RunRemote(FARPROC routine, uintptr_t argument, DWORD& result) const {
    // Both routines take one 32-bit argument and are WINAPI, as a thread routine is.
    const auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(routine));
    const AutoCloseHandle thread(::CreateRemoteThread(
        process_, nullptr, 0, start, reinterpret_cast<void*>(argument), 0, nullptr));
    if (!thread) {
        return false;
    }
    return ::WaitForSingleObject(thread.get(), kGenerousWaitMs) == WAIT_OBJECT_0 &&
           ::GetExitCodeThread(thread.get(), &result) != FALSE;
}

uintptr_t RemoteProbe::LeakHandle() const {
    HANDLE remote = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), probe_.get(), process_, &remote, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        return 0;
    }
    return reinterpret_cast<uintptr_t>(remote);
}

void RemoteProbe::ReleaseHandle(uintptr_t remoteHandle) const {
    // Closed in the process by taking it back here; Wine wants a target
    // process even with DUPLICATE_CLOSE_SOURCE.
    AutoCloseHandle back;
    if (!::DuplicateHandle(process_, reinterpret_cast<HANDLE>(remoteHandle), ::GetCurrentProcess(),
                           back.out(), 0, FALSE, DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS)) {
        back.release(); // nothing came back, whatever the call left there
    }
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
