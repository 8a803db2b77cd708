#pragma once
// The two builds of the stand-in encoder: the 32-bit one, which every Windows
// runs, and the 64-bit one, which only 64-bit Windows runs (the tests' 64-bit
// Wine prefix, where this 32-bit test and the tool run under WoW64). A test
// that says nothing starts the system's own: the 64-bit stand-in on 64-bit
// Windows, as most users' encoders are, the 32-bit one elsewhere. A test that
// must see both takes each StandInBits and skips the one !CanRun says no to.

#include <windows.h>

#include <string>

enum class StandInBits { x86, x64 };

// True when this 32-bit process runs under WoW64, on 64-bit Windows.
inline bool RunsUnderWow64() {
    BOOL wow64 = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

inline StandInBits SystemStandIn() {
    return RunsUnderWow64() ? StandInBits::x64 : StandInBits::x86;
}

inline bool CanRun(StandInBits bits) {
    return bits == StandInBits::x86 || RunsUnderWow64();
}

inline const char* NameOf(StandInBits bits) {
    return bits == StandInBits::x64 ? "64-bit" : "32-bit";
}

// The stand-in as tolvane.exe beside the test program (the integration
// tests): the 32-bit build in the test's folder, the 64-bit one in x64\.
inline std::wstring StandInBesideTest(StandInBits bits = SystemStandIn()) {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    folder.erase(folder.rfind(L'\\'));
    return folder + (bits == StandInBits::x64 ? L"\\x64\\tolvane.exe" : L"\\tolvane.exe");
}
