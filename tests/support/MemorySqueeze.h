#pragma once
// Running another process out of memory from outside, and giving the memory
// back: its free address space is reserved for it, no access, so that its
// allocations can map no fresh memory any more. What its heaps have mapped
// already stays usable: small blocks still come from there (a message box can
// still be made), while a block that needs fresh address space fails at once.
// On Wine's heaps that is every block of about 508 KiB and more, which gets a
// mapping of its own, and any block once a heap's free space is used up.
//
// Under 32-bit Wine the process shares its address space with its Unix side
// (Xlib, its fonts, Wine's own Unix code), which still allocates while the
// squeeze lasts: a little room is left free above each of Unix's mappings,
// too little for a fresh block of any heap. Everything reserved is released
// again by Release() or the destructor.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MemorySqueeze {
  public:
    // `process` needs PROCESS_QUERY_INFORMATION and PROCESS_VM_OPERATION (a
    // handle from CreateProcess has them); it must stay open while the
    // squeeze lasts.
    explicit MemorySqueeze(HANDLE process);
    ~MemorySqueeze();
    MemorySqueeze(const MemorySqueeze&) = delete;
    MemorySqueeze& operator=(const MemorySqueeze&) = delete;

    // Empty when the process's address space can be read and reserved in;
    // otherwise why not.
    std::string Unusable() const;

    // Reserves every free region that starts on the allocation granularity
    // (64 KiB) or reaches past it, but for the room left to Unix. True once
    // nothing of that kind is left; otherwise false, with the reason in
    // Failure(). What was reserved stays reserved either way, until Release().
    bool Squeeze();
    // Frees every reservation; safe to call any number of times.
    void Release();

    std::size_t ReservedRegions() const { return reserved_.size(); }
    std::size_t ReservedBytes() const;
    const std::string& Failure() const { return failure_; }

  private:
    struct Region {
        uintptr_t Base;
        std::size_t Size;
        bool Free; // shown as free, not as Wine's reserved-looking free space
    };
    // The regions to reserve now, each starting on the allocation
    // granularity; false if the address space cannot be read.
    bool Candidates(std::vector<Region>& regions) const;
    // Whether [start, end) is all reserved here, found taken or left to Unix.
    bool IsKnown(uintptr_t start, uintptr_t end) const;
    bool Reserve(const Region& region) const;
    // Reserves the region, or what of it is free, in pieces of the
    // granularity and more; the bytes reserved.
    std::size_t ReserveWhatIsFree(Region region);

    HANDLE process_;
    std::size_t granularity_;
    std::vector<Region> reserved_;
    std::vector<Region> taken_;    // found mapped by someone else
    std::vector<Region> unixRoom_; // left free above Unix's mappings
    DWORD lastError_ = 0;
    std::string failure_;
};
