// Figures of the real window under Wine, printed and never judged:
//   startup EXE RUNS      median time from process start to its window shown
//   memory EXE            private bytes of the idle program
//   cpu TOOL STANDIN      CPU time over a 20 s encode at 10 PROGRESS lines a
//                         second, left alone
//   encode TOOL STANDIN   the same encode, asking the window WM_NULL again and
//                         again: how long it takes to answer meanwhile
//   burst TOOL STANDIN    100,000 PROGRESS lines in one write: the longest
//                         answer during the burst and the run's whole time
// scripts/bench-window.sh builds everything in Release and prints the ratios.

#include "DragFiles.h"
#include "ToolFolder.h"
#include "WindowSearch.h"

#include "win32/ScopedWin32.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Started {
    AutoCloseHandle Process;
    AutoCloseHandle Thread;
    DWORD ProcessId = 0;
    HWND Window = nullptr;
    double StartSeconds = 0; // from CreateProcess to the window shown
};

bool Start(const std::wstring& exe, Started& started) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + exe + L"\"";
    PROCESS_INFORMATION info{};
    const double begin = Seconds();
    if (!::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &info)) {
        return false;
    }
    started.Process.reset(info.hProcess);
    started.Thread.reset(info.hThread);
    started.ProcessId = info.dwProcessId;
    for (int i = 0; i < 200000 && started.Window == nullptr; ++i) {
        started.Window = FindVisibleWindow(started.ProcessId);
        if (started.Window == nullptr) {
            ::Sleep(0);
        }
    }
    started.StartSeconds = Seconds() - begin;
    return started.Window != nullptr;
}

void Stop(Started& started) {
    if (started.Window != nullptr) {
        ::PostMessageW(started.Window, WM_CLOSE, 0, 0);
    }
    if (::WaitForSingleObject(started.Process.get(), 10000) != WAIT_OBJECT_0) {
        ::TerminateProcess(started.Process.get(), 1);
    }
    started.Thread.reset();
    started.Process.reset();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int Startup(const std::wstring& exe, int runs) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        Started started;
        if (!Start(exe, started)) {
            std::fprintf(stderr, "cannot start %ls\n", exe.c_str());
            return 1;
        }
        times.push_back(started.StartSeconds * 1000.0);
        Stop(started);
    }
    std::printf("startup_ms %.1f\n", Median(times));
    return 0;
}

int Memory(const std::wstring& exe) {
    Started started;
    if (!Start(exe, started)) {
        return 1;
    }
    ::Sleep(2000);
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(started.Process.get(), &counters, sizeof counters);
    // Private bytes as committed private pages: Wine does not fill in
    // PrivateUsage, but it answers VirtualQueryEx.
    SIZE_T privateBytes = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* address = nullptr;
         ::VirtualQueryEx(started.Process.get(), address, &region, sizeof region) == sizeof region;
         address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            privateBytes += region.RegionSize;
        }
    }
    Stop(started);
    std::printf("private_kib %lu\nworking_set_kib %lu\n", static_cast<unsigned long>(privateBytes / 1024),
                static_cast<unsigned long>(counters.WorkingSetSize / 1024));
    return 0;
}

HWND DropFrame(HWND window) {
    return ::FindWindowExW(window, nullptr, L"Button", L"Drop .avs source file here:");
}

ULONGLONG CpuHundredNs(HANDLE process) {
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(process, &created, &exited, &kernel, &user);
    auto value = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return value(kernel) + value(user);
}

// Drops the script on the tool, then asks the window WM_NULL again and again
// until the run has ended; prints the answers' times and the tool's CPU time.
int Encode(const std::wstring& tool, const std::wstring& standIn, const std::string& script, const char* label,
           bool ask) {
    // A fresh folder with the tool, the stand-in as tolvane.exe and the script.
    const ToolFolder folder(L"tolvane-bench");
    if (!folder.CopyIn(tool, L"TolvaneDrop.exe") || !folder.CopyIn(standIn, L"tolvane.exe")) {
        std::fprintf(stderr, "cannot copy %ls and %ls into a folder of their own\n", tool.c_str(), standIn.c_str());
        return 1;
    }
    const std::wstring source = folder.WriteScript(L"bench clip.avs", script);
    Started started;
    if (!Start(folder.PathOf(L"TolvaneDrop.exe"), started)) {
        return 1;
    }
    ::Sleep(500);
    RECT frame{};
    ::GetWindowRect(DropFrame(started.Window), &frame);
    const ULONGLONG cpuBefore = CpuHundredNs(started.Process.get());
    const double begin = Seconds();
    const DragResult drag = DragFilesTo(POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2},
                                        {source}, folder.Path());
    if (drag.Outcome != DragOutcome::Accepted) {
        std::fprintf(stderr, "drop failed: %s\n", drag.Describe().c_str());
        Stop(started);
        return 1;
    }
    std::vector<double> answers;
    double longestAt = 0; // seconds after the drop
    double end = begin;
    while (Seconds() - begin < 120) {
        if (ask) {
            const double asked = Seconds();
            DWORD_PTR result = 0;
            ::SendMessageTimeoutW(started.Window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
            answers.push_back((Seconds() - asked) * 1000.0);
            if (answers.back() >= *std::max_element(answers.begin(), answers.end())) {
                longestAt = asked - begin;
            }
        }
        if (HWND box = FindVisibleWindow(started.ProcessId, L"#32770")) {
            end = Seconds();
            ::SendMessageW(box, WM_COMMAND, IDOK, 0);
            break;
        }
        ::Sleep(ask ? 1 : 20);
    }
    const double wall = end - begin;
    const double cpu = static_cast<double>(CpuHundredNs(started.Process.get()) - cpuBefore) / 1e7;
    Stop(started);
    std::sort(answers.begin(), answers.end());
    const double p99 = answers.empty() ? 0 : answers[answers.size() * 99 / 100];
    std::printf("%s_wall_s %.2f\n%s_cpu_s %.3f\n%s_cpu_percent %.2f\n%s_answer_max_ms %.1f\n%s_answer_p99_ms %.1f\n"
                "%s_answers %zu\n%s_answer_max_at_s %.2f\n",
                label, wall, label, cpu, label, 100.0 * cpu / wall, label, answers.empty() ? 0 : answers.back(),
                label, p99, label, answers.size(), label, longestAt);
    return 0;
}

std::string SteadyScript() {
    std::string script = "write VERSION 1 0 :bench\nwindow\nwrite ENC_START 1 200\nwrite PASS_START\n";
    for (int frame = 1; frame <= 200; ++frame) {
        script += "write PROGRESS " + std::to_string(frame) + " " + std::to_string(frame * 65536) + " 10 " +
                  std::to_string((200 - frame) * 100) + "\nsleep 100\n";
    }
    return script + "write PASS_END\nwrite ENC_END\n";
}

std::string BurstScript() {
    return "write VERSION 1 0 :bench\nwindow\nsleep 300\nwrite ENC_START 1 100000\nwrite PASS_START\n"
           "burst 100000 PROGRESS {i} 12940000 29.97 65000\nwrite PASS_END\nwrite ENC_END\n";
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"startup" && argc == 4) {
        return Startup(argv[2], _wtoi(argv[3]));
    }
    if (mode == L"memory" && argc == 3) {
        return Memory(argv[2]);
    }
    if (mode == L"encode" && argc == 4) {
        return Encode(argv[2], argv[3], SteadyScript(), "encode", true);
    }
    if (mode == L"cpu" && argc == 4) {
        return Encode(argv[2], argv[3], SteadyScript(), "cpu", false);
    }
    if (mode == L"burst" && argc == 4) {
        return Encode(argv[2], argv[3], BurstScript(), "burst", true);
    }
    std::fprintf(stderr, "usage: window_bench startup EXE RUNS | memory EXE | cpu|encode|burst TOOL STANDIN\n");
    return 2;
}
