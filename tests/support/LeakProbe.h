#pragma once
// Counting leaks under Wine, where GetProcessHandleCount and GetGuiResources
// answer 0: Wine hands out the lowest free slot, so the value of a handle made
// and closed at once stays the same across clean cycles and grows by one slot
// for every handle (or GDI object) that a cycle leaks.

#include <windows.h>

#include <cstdint>

// Slot of the next kernel handle (handle values step by 4).
inline uintptr_t NextHandleSlot() {
    HANDLE probe = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const uintptr_t slot = reinterpret_cast<uintptr_t>(probe) / 4;
    ::CloseHandle(probe);
    return slot;
}

// Slot of the next GDI object (the low 16 bits of a GDI handle).
inline uint32_t NextGdiSlot() {
    HBRUSH probe = ::CreateSolidBrush(RGB(1, 2, 3));
    const uint32_t slot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(probe) & 0xFFFF);
    ::DeleteObject(probe);
    return slot;
}
