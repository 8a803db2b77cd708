#include "MemorySqueeze.h"

#include <algorithm>

namespace {

// Reservation passes before giving up: the process may map something between
// the look at its address space and the reservation, so a pass can leave a
// region behind that the next one finds.
constexpr int kMaxPasses = 8;

// What is left free above the end of each of Unix's own mappings in the space
// that Wine shares with it: the Unix side of the process (Xlib above all)
// still allocates while the squeeze lasts, its malloc by moving the program
// break up into the space straight above its heap, or with small mappings.
// With the unreservable pages on either side (up to 60 KiB each) the gap
// stays below the smallest mapping Wine makes for a block of its own (508
// KiB, and more to align it) and below the least a heap grows by (2 MiB), so
// no fresh heap memory comes from here.
constexpr std::size_t kUnixRoom = 384 * 1024;

std::size_t AllocationGranularity() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwAllocationGranularity;
}

uintptr_t RoundUp(uintptr_t value, std::size_t step) {
    return (value + step - 1) / step * step;
}

uintptr_t RoundDown(uintptr_t value, std::size_t step) {
    return value / step * step;
}

} // namespace

MemorySqueeze::MemorySqueeze(HANDLE process)
    : process_(process), granularity_(AllocationGranularity()) {}

MemorySqueeze::~MemorySqueeze() {
    Release();
}

std::string MemorySqueeze::Unusable() const {
    DWORD exitCode = 0;
    if (!::GetExitCodeProcess(process_, &exitCode) || exitCode != STILL_ACTIVE) {
        return "the process has ended";
    }
    // A 64-bit address space is never reserved: Wine keeps a byte for each
    // page reserved, so all of it (128 TiB) would take 32 GiB of memory.
    BOOL wow64 = FALSE;
    if (sizeof(void*) == 8 && (!::IsWow64Process(process_, &wow64) || !wow64)) {
        return "the process is a 64-bit one, whose address space is never reserved";
    }
    std::vector<Region> regions;
    if (!Candidates(regions)) {
        return "the process's address space cannot be read, error " +
               std::to_string(::GetLastError());
    }
    if (regions.empty()) {
        return "the process has no free address space to reserve";
    }
    return "";
}

bool MemorySqueeze::Candidates(std::vector<Region>& regions) const {
    regions.clear();
    uintptr_t address = 0;
    bool readAny = false;
    for (;;) {
        MEMORY_BASIC_INFORMATION info{};
        // Fails past the highest address the process may use.
        if (::VirtualQueryEx(process_, reinterpret_cast<const void*>(address), &info,
                             sizeof info) != sizeof info) {
            break;
        }
        const uintptr_t base = reinterpret_cast<uintptr_t>(info.BaseAddress);
        const uintptr_t end = base + info.RegionSize;
        if (end <= address) {
            // Wine answers a look at the very top with the whole space below it.
            break;
        }
        readAny = true;
        address = end;
        // 32-bit Wine shows the space outside the areas it set aside for the
        // process's allocations as reserved, while it maps fresh memory there
        // once those areas are full. Only the parts that Unix uses are really
        // taken, so such a region is tried too. Wine tells it apart by its
        // protection: a real reservation has none (0), this one PAGE_NOACCESS.
        const bool free = info.State == MEM_FREE;
        const bool shownReserved = info.State == MEM_RESERVE && info.Type == MEM_PRIVATE &&
                                   info.Protect == PAGE_NOACCESS &&
                                   info.AllocationBase == info.BaseAddress;
        if (!free && !shownReserved) {
            continue;
        }
        // A reservation starts on the granularity, and one there takes a small
        // allocation however short the region is. Address 0 would ask for any
        // place at all.
        const uintptr_t start = std::max<uintptr_t>(RoundUp(base, granularity_), granularity_);
        if (start >= end) {
            continue;
        }
        if (!IsKnown(start, end)) {
            regions.push_back({start, end - start, free});
        }
    }
    return readAny;
}

bool MemorySqueeze::IsKnown(uintptr_t start, uintptr_t end) const {
    // Covered end to end by what was reserved, found taken or left to Unix.
    for (uintptr_t at = start; at < end;) {
        const auto holds = [&](const Region& r) { return r.Base <= at && at < r.Base + r.Size; };
        const Region* found = nullptr;
        for (const std::vector<Region>* list : {&reserved_, &taken_, &unixRoom_}) {
            const auto it = std::find_if(list->begin(), list->end(), holds);
            if (it != list->end()) {
                found = &*it;
                break;
            }
        }
        if (found == nullptr) {
            return false;
        }
        at = found->Base + found->Size;
    }
    return true;
}

bool MemorySqueeze::Reserve(const Region& region) const {
    return ::VirtualAllocEx(process_, reinterpret_cast<void*>(region.Base), region.Size,
                            MEM_RESERVE, PAGE_NOACCESS) != nullptr;
}

std::size_t MemorySqueeze::ReserveWhatIsFree(Region region) {
    // Cuts off the start of the region up to `at`; false if nothing is left.
    const auto startAt = [&](uintptr_t at) {
        if (at >= region.Base + region.Size) {
            return false;
        }
        region = {at, region.Base + region.Size - at, region.Free};
        return true;
    };
    // Not into the room left above a Unix mapping.
    for (const Region& room : unixRoom_) {
        if (room.Base <= region.Base && region.Base < room.Base + room.Size &&
            !startAt(room.Base + room.Size)) {
            return 0;
        }
    }
    // Right above something that Unix has mapped: up a granule at a time
    // while its mapping goes on, then the room above its end stays free.
    const auto takenEndsAt = [&](uintptr_t at) {
        return std::any_of(taken_.begin(), taken_.end(),
                           [&](const Region& r) { return r.Base + r.Size == at; });
    };
    while (takenEndsAt(region.Base)) {
        const Region probe{region.Base, std::min(granularity_, region.Size), region.Free};
        if (Reserve(probe)) {
            ::VirtualFreeEx(process_, reinterpret_cast<void*>(probe.Base), 0, MEM_RELEASE);
            unixRoom_.push_back({region.Base, kUnixRoom, region.Free});
            if (!startAt(region.Base + kUnixRoom)) {
                return 0;
            }
            break;
        }
        taken_.push_back(probe);
        if (!startAt(probe.Base + probe.Size)) {
            return 0;
        }
    }
    if (Reserve(region)) {
        reserved_.push_back(region);
        return region.Size;
    }
    lastError_ = ::GetLastError();
    if (region.Size <= granularity_) {
        taken_.push_back(region);
        return 0;
    }
    // Something is mapped in it: each half on its own, down to the
    // granularity, the lower one first, so that the upper one knows whether
    // Unix's mapping ends right below it.
    const uintptr_t middle = std::max<uintptr_t>(
        RoundDown(region.Base + region.Size / 2, granularity_), region.Base + granularity_);
    const std::size_t below = ReserveWhatIsFree({region.Base, middle - region.Base, region.Free});
    return below + ReserveWhatIsFree({middle, region.Base + region.Size - middle, region.Free});
}

bool MemorySqueeze::Squeeze() {
    failure_.clear();
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        std::vector<Region> regions;
        if (!Candidates(regions)) {
            failure_ = "the process's address space cannot be read, error " +
                       std::to_string(::GetLastError());
            return false;
        }
        std::size_t reservedNow = 0;
        for (const Region& region : regions) {
            reservedNow += ReserveWhatIsFree(region);
        }
        if (reservedNow == 0) {
            const auto stillFree = std::count_if(regions.begin(), regions.end(),
                                                 [](const Region& r) { return r.Free; });
            if (stillFree > 0) {
                failure_ = std::to_string(stillFree) +
                           " free regions could not be reserved, error " +
                           std::to_string(lastError_);
                return false;
            }
            if (reserved_.empty()) {
                failure_ = "nothing could be reserved";
                return false;
            }
            return true;
        }
    }
    failure_ = "the process kept mapping memory while it was being squeezed";
    return false;
}

void MemorySqueeze::Release() {
    for (const Region& region : reserved_) {
        // Fails only once the process has ended, and then its memory is gone anyway.
        ::VirtualFreeEx(process_, reinterpret_cast<void*>(region.Base), 0, MEM_RELEASE);
    }
    reserved_.clear();
    taken_.clear();
    unixRoom_.clear();
}

std::size_t MemorySqueeze::ReservedBytes() const {
    std::size_t bytes = 0;
    for (const Region& region : reserved_) {
        bytes += region.Size;
    }
    return bytes;
}
