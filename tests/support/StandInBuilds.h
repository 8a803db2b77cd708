#pragma once
// The two builds of the stand-in encoder: the 32-bit one, which every Windows
// runs, and the 64-bit one, which only 64-bit Windows runs. The 32-bit build
// of the tests carries both (in a 64-bit Wine prefix this test and the tool
// run under WoW64); the x64 build of the tests carries the 64-bit stand-in
// only, so that it runs on hosts that run no 32-bit code. A test that says
// nothing starts the system's own: the 64-bit stand-in on 64-bit Windows, as
// most users' encoders are, the 32-bit one elsewhere. A test that must see
// both takes each StandInBits and leaves out the one !CanRun says no to.

#include <windows.h>

#include <string>

enum class StandInBits { x86, x64 };

// This build of the tests and of the tool: x64 or x86.
constexpr bool kSixtyFourBitBuild = sizeof(void*) == 8;

// True when this process is a 32-bit one on 64-bit Windows.
inline bool RunsUnderWow64() {
    BOOL wow64 = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

inline bool RunsOn64BitWindows() {
    return kSixtyFourBitBuild || RunsUnderWow64();
}

inline StandInBits SystemStandIn() {
    return RunsOn64BitWindows() ? StandInBits::x64 : StandInBits::x86;
}

// Whether this build carries that stand-in and the system runs it: the x64
// build has no 32-bit stand-in.
inline bool CanRun(StandInBits bits) {
    return bits == StandInBits::x86 ? !kSixtyFourBitBuild : RunsOn64BitWindows();
}

inline const char* NameOf(StandInBits bits) {
    return bits == StandInBits::x64 ? "64-bit" : "32-bit";
}

// The stand-in as tolvane.exe beside the test program (the integration
// tests): the build of the tests' own bitness in the test's folder, the
// 64-bit one of the 32-bit build in x64\.
inline std::wstring StandInBesideTest(StandInBits bits = SystemStandIn()) {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    folder.erase(folder.rfind(L'\\'));
    const bool own = (bits == StandInBits::x64) == kSixtyFourBitBuild;
    return folder + (own ? L"\\tolvane.exe" : L"\\x64\\tolvane.exe");
}

// Whether a tool of this build can be that stand-in's debugger, and so holds
// its pause that way: a 64-bit debugger debugs both builds, a 32-bit one only
// the 32-bit build.
inline bool CanDebug(StandInBits bits) {
    return kSixtyFourBitBuild || bits == StandInBits::x86;
}
