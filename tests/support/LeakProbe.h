#pragma once
// Counting leaks under Wine, where GetProcessHandleCount and GetGuiResources
// answer 0: Wine hands out the lowest free kernel handle slot, so the value of
// a handle made and closed at once stays the same across clean cycles and
// grows by one slot for every handle that a cycle leaks (SlotOfManyNewHandles).
// GDI slots are reused last freed first instead; count them with FreeGdiSlots.

#include "ScopedTestOwners.h"
#include "win32/ScopedWin32.h"

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

// The slot that the 64th of as many new kernel handles takes (handle values
// step by 4). A process start leaves free slots below the handles it would
// leak, which the lowest free slot alone cannot see past; 64 handles reach
// beyond them, so this grows by one for every handle leaked.
inline uintptr_t SlotOfManyNewHandles() {
    std::vector<AutoCloseHandle> probes;
    for (int i = 0; i < 64; ++i) {
        probes.emplace_back(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    }
    return reinterpret_cast<uintptr_t>(probes.back().get()) / 4;
}

// How many more GDI objects the process can make now; a leaked object lowers
// it by one. Wine keeps freed GDI slots on a last-in first-out list, so the
// next slot tells which object was freed last, not how many are alive. Taking every free slot and
// giving them all back counts them whatever their order (under Wine 8 some 65,000 brushes, about 25
// ms).
inline int32_t FreeGdiSlots() {
    std::vector<ScopedBrush> probes;
    // The bound only guards against a system without any limit.
    while (probes.size() < (1u << 17)) {
        ScopedBrush probe(::CreateSolidBrush(RGB(1, 2, 3)));
        if (!probe) {
            break;
        }
        probes.push_back(std::move(probe));
    }
    return static_cast<int32_t>(probes.size()); // and all are given back on the way out
}
