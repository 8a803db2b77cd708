// Figures of the real window under Wine, printed and never judged:
//   startup EXE RUNS      median time from process start to its window shown
//   startup-against EXE OTHER [THIRD] RUNS   the same for two or three
//                         programs started in turn, with the medians of the
//                         rounds' ratios of the first to each other, and each
//                         one's split: CreateProcess returned, its first
//                         top-level window made (its DLLs loaded and what it
//                         does before its window), the window shown, and the
//                         program idle (WaitForInputIdle: its first paint
//                         done, and what it does before its message loop)
//   memory EXE            private bytes of the idle program
//   cpu TOOL STANDIN      CPU time over a 20 s encode at 10 PROGRESS lines a
//                         second, left alone
//   encode TOOL STANDIN   the same encode, asking the window WM_NULL again and
//                         again: how long it takes to answer meanwhile, and
//                         how many texts its status box showed
//   burst TOOL STANDIN    100,000 PROGRESS lines in one write: the longest
//                         answer during the burst and the run's whole time
//   cpu-minimized TOOL STANDIN   the cpu figure with the window minimised
//                         after the drop
//   cpu-floor FLOOR STANDIN   the cpu figure of the floor program
//                         (status_floor.exe): the same encode shown in a bare
//                         status box, started by a message instead of a drop
//   cpu-floor-bar FLOOR STANDIN   the same with a plain bar of the tool's
//                         bar's size beside the status box (floor_bar_...)
//   flood TOOL STANDIN [WRITE]   the stand-in writing 200,000 PROGRESS lines
//                         (7.5 MB) as fast as it can, WRITE bytes a write (4096
//                         unless given), into the tool: its write rate, the
//                         tool's private memory idle and at its peak, its answers
//   plain-flood STANDIN [WRITE]   the same flood into a plain reader that drains
//                         the pipe in a loop: the stand-in's write rate
//   long-line TOOL STANDIN   a line of 40 MB without CR LF: how long until the
//                         tool refuses it, and its private memory meanwhile
// The CPU figures are the ticks of the tool's Unix process under Wine (all its
// threads, Wine's own included), and GetProcessTimes of the tool's process,
// which Wine 8 answers with the times of the calling process, this benchmark:
// its own times are printed beside it to show that.
// scripts/bench-window.sh builds everything in Release and prints the ratios.

#include "DragFiles.h"
#include "FileContent.h"
#include "ToolFolder.h"
#include "WindowSearch.h"

#include "win32/ScopedWin32.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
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
    // From the call of CreateProcess to its return, and to the first
    // top-level window of the process, shown or not.
    double CreatedSeconds = 0;
    double FirstWindowSeconds = 0;
    double BeginSeconds = 0; // when CreateProcess was called
};

BOOL CALLBACK AnyWindowOf(HWND window, LPARAM parameter) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    return owner == *reinterpret_cast<DWORD*>(parameter) ? FALSE : TRUE;
}

bool HasWindow(DWORD processId) {
    return ::EnumWindows(&AnyWindowOf, reinterpret_cast<LPARAM>(&processId)) == FALSE;
}

bool Start(const std::wstring& exe, Started& started, const std::wstring& arguments = L"") {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    PROCESS_INFORMATION info{};
    const double begin = Seconds();
    started.BeginSeconds = begin;
    if (!::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &info)) {
        return false;
    }
    started.CreatedSeconds = Seconds() - begin;
    started.Process.reset(info.hProcess);
    started.Thread.reset(info.hThread);
    started.ProcessId = info.dwProcessId;
    for (int i = 0; i < 200000 && started.Window == nullptr; ++i) {
        if (started.FirstWindowSeconds == 0 && HasWindow(started.ProcessId)) {
            started.FirstWindowSeconds = Seconds() - begin;
        }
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

// Starts each program in turn, RUNS rounds of one start each, so that all
// meet the same spells of a busy machine: the median of each program's
// times, the medians of the rounds' ratios of the first to each other, and
// the medians of each one's split.
int Startup(const std::vector<std::wstring>& exes, int runs) {
    std::vector<std::vector<double>> times(exes.size());
    std::vector<std::vector<double>> ratios(exes.size());
    std::vector<std::vector<double>> created(exes.size()), firstWindow(exes.size()),
        idle(exes.size());
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < exes.size(); ++i) {
            Started started;
            if (!Start(exes[i], started)) {
                std::fprintf(stderr, "cannot start %ls\n", exes[i].c_str());
                return 1;
            }
            times[i].push_back(started.StartSeconds * 1000.0);
            created[i].push_back(started.CreatedSeconds * 1000.0);
            firstWindow[i].push_back(started.FirstWindowSeconds * 1000.0);
            ::WaitForInputIdle(started.Process.get(), 10000);
            idle[i].push_back((Seconds() - started.BeginSeconds) * 1000.0);
            Stop(started);
        }
        for (std::size_t i = 1; i < exes.size(); ++i) {
            ratios[i].push_back(times[0].back() / times[i].back());
        }
    }
    const char* names[] = {"", "other_", "third_"};
    for (std::size_t i = 0; i < exes.size() && i < 3; ++i) {
        std::printf("%sstartup_ms %.1f\n%sstartup_created_ms %.1f\n%sstartup_first_window_ms "
                    "%.1f\n%sstartup_idle_ms %.1f\n",
                    names[i], Median(times[i]), names[i], Median(created[i]), names[i],
                    Median(firstWindow[i]), names[i], Median(idle[i]));
        if (i > 0) {
            std::printf("%sratio %.2f\n", names[i], Median(ratios[i]));
        }
    }
    if (exes.size() >= 2) {
        std::printf("startup_ratio %.2f\n", Median(ratios[1]));
    }
    return 0;
}

// Private bytes as committed private pages: Wine does not fill in
// PrivateUsage, but it answers VirtualQueryEx.
SIZE_T PrivateBytes(HANDLE process) {
    SIZE_T privateBytes = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* address = nullptr;
         ::VirtualQueryEx(process, address, &region, sizeof region) == sizeof region;
         address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            privateBytes += region.RegionSize;
        }
    }
    return privateBytes;
}

// The Unix process that runs `exe` under Wine, found by its command line in
// /proc (Wine shows the Windows command line there); 0 if there is none.
unsigned long UnixProcessOf(const std::wstring& exe) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(L"Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    unsigned long pid = 0;
    do {
        const std::wstring name = found.cFileName;
        if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos) {
            continue;
        }
        const std::optional<std::string> commandLine =
            ReadWholeFile(L"Z:\\proc\\" + name + L"\\cmdline");
        if (commandLine && std::wstring(commandLine->begin(), commandLine->end()).find(exe) !=
                               std::wstring::npos) {
            pid = std::wcstoul(name.c_str(), nullptr, 10);
        }
    } while (pid == 0 && ::FindNextFileW(search, &found));
    ::FindClose(search);
    return pid;
}

// User and system time of a Unix process in clock ticks (utime + stime of
// /proc/PID/stat, all its threads), or -1.
double UnixTicks(unsigned long pid) {
    if (pid == 0) {
        return -1;
    }
    const std::optional<std::string> stat =
        ReadWholeFile(L"Z:\\proc\\" + std::to_wstring(pid) + L"\\stat");
    const std::size_t afterName = stat ? stat->rfind(')') : std::string::npos;
    if (afterName == std::string::npos) {
        return -1;
    }
    // After the name: state, then fields 4 to 13, then utime and stime.
    const char* at = stat->c_str() + afterName + 2;
    for (int field = 3; field < 14; ++field) {
        at = std::strchr(at, ' ');
        if (at == nullptr) {
            return -1;
        }
        ++at;
    }
    char* end = nullptr;
    const double user = std::strtod(at, &end);
    const double system = std::strtod(end, nullptr);
    return user + system;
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
    const SIZE_T privateBytes = PrivateBytes(started.Process.get());
    Stop(started);
    std::printf("private_kib %lu\nworking_set_kib %lu\n",
                static_cast<unsigned long>(privateBytes / 1024),
                static_cast<unsigned long>(counters.WorkingSetSize / 1024));
    return 0;
}

HWND DropFrame(HWND window) {
    return ::FindWindowExW(window, nullptr, L"Button", L"Drop .avs source file here:");
}

// The CPU of a Unix process over `wall` seconds, from its ticks before and
// their growth since (-1 if it was not found).
void PrintUnixCpu(const char* label, double ticksBefore, double ticks, double wall) {
    // Linux counts 100 ticks a second.
    std::printf("%s_unix_cpu_s %.2f\n%s_unix_cpu_percent %.2f\n", label,
                ticksBefore < 0 ? -1.0 : ticks / 100.0, label,
                ticksBefore < 0 ? -1.0 : ticks / wall);
}

ULONGLONG CpuHundredNs(HANDLE process) {
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(process, &created, &exited, &kernel, &user);
    auto value = [](const FILETIME& t) {
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return value(kernel) + value(user);
}

// Drops the script on the tool, then asks the window WM_NULL again and again
// until the run has ended; prints the answers' times and the tool's CPU time,
// from inside and from outside, its private memory before the drop and at its
// peak during the run, and the figures the stand-in reported, if any.
int Encode(const std::wstring& tool, const std::wstring& standIn, const std::string& script,
           const char* label, bool ask, bool minimize = false) {
    // A fresh folder with the tool, the stand-in as tolvane.exe and the script.
    const ToolFolder folder(L"tolvane-bench");
    if (!folder.CopyIn(tool, L"TolvaneDrop.exe") || !folder.CopyIn(standIn, L"tolvane.exe")) {
        std::fprintf(stderr, "cannot copy %ls and %ls into a folder of their own\n", tool.c_str(),
                     standIn.c_str());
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
    const SIZE_T idleBytes = PrivateBytes(started.Process.get());
    SIZE_T peakBytes = idleBytes;
    double lastSample = 0;
    const unsigned long unixPid = UnixProcessOf(folder.PathOf(L"TolvaneDrop.exe"));
    const double ticksBefore = UnixTicks(unixPid);
    const ULONGLONG cpuBefore = CpuHundredNs(started.Process.get());
    const ULONGLONG selfBefore = CpuHundredNs(::GetCurrentProcess());
    const double begin = Seconds();
    const DragResult drag =
        DragFilesTo(POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2}, {source},
                    folder.Path());
    if (drag.Outcome != DragOutcome::Accepted) {
        std::fprintf(stderr, "drop failed: %s\n", drag.Describe().c_str());
        Stop(started);
        return 1;
    }
    if (minimize) {
        ::ShowWindowAsync(started.Window, SW_MINIMIZE);
    }
    std::vector<double> answers;
    double longestAt = 0; // seconds after the drop
    double end = 0;
    bool boxShown = false; // else the run was given up after two minutes
    // The status box's texts, read every 20 ms while answers are asked for:
    // the tool sets one at most once per poll, 120 ms apart.
    const HWND statusBox = ::FindWindowExW(started.Window, nullptr, L"Edit", nullptr);
    std::wstring statusText = TextOf(statusBox);
    int statusTexts = 0;
    double lastRead = 0;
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
            boxShown = true;
            if (ask && TextOf(statusBox) != statusText) {
                ++statusTexts; // the last one, shown just before the box
            }
            ::SendMessageW(box, WM_COMMAND, IDOK, 0);
            break;
        }
        if (ask && Seconds() - lastRead > 0.02) {
            const std::wstring text = TextOf(statusBox);
            if (text != statusText) {
                statusText = text;
                ++statusTexts;
            }
            lastRead = Seconds();
        }
        if (ask && Seconds() - lastSample > 0.05) {
            peakBytes = std::max(peakBytes, PrivateBytes(started.Process.get()));
            lastSample = Seconds();
        }
        ::Sleep(ask ? 1 : 20);
    }
    if (end == 0) {
        end = Seconds();
    }
    const double wall = end - begin;
    const double cpu = static_cast<double>(CpuHundredNs(started.Process.get()) - cpuBefore) / 1e7;
    const double self = static_cast<double>(CpuHundredNs(::GetCurrentProcess()) - selfBefore) / 1e7;
    const double ticks = UnixTicks(unixPid) - ticksBefore;
    Stop(started);
    PrintUnixCpu(label, ticksBefore, ticks, wall);
    if (ask) {
        std::printf("%s_status_texts %d\n", label, statusTexts);
    }
    std::printf("%s_idle_private_kib %lu\n%s_peak_private_kib %lu\n", label,
                static_cast<unsigned long>(idleBytes / 1024), label,
                static_cast<unsigned long>(peakBytes / 1024));
    if (const std::optional<std::string> report = ReadWholeFile(folder.PathOf(L"flood.txt"))) {
        std::printf("%s", report->c_str());
    }
    std::sort(answers.begin(), answers.end());
    const double p99 = answers.empty() ? 0 : answers[answers.size() * 99 / 100];
    std::printf("%s_self_cpu_s %.3f\n%s_box %d\n", label, self, label, boxShown ? 1 : 0);
    std::printf("%s_wall_s %.2f\n%s_cpu_s %.3f\n%s_cpu_percent %.2f\n%s_answer_max_ms "
                "%.1f\n%s_answer_p99_ms %.1f\n"
                "%s_answers %zu\n%s_answer_max_at_s %.2f\n",
                label, wall, label, cpu, label, 100.0 * cpu / wall, label,
                answers.empty() ? 0 : answers.back(), label, p99, label, answers.size(), label,
                longestAt);
    return 0;
}

std::string SteadyScript() {
    std::string script =
        "write VERSION 1 0 :bench\nwindow\nwrite ENC_START 1 200\nwrite PASS_START\n";
    for (int frame = 1; frame <= 200; ++frame) {
        script += "write PROGRESS " + std::to_string(frame) + " " + std::to_string(frame * 65536) +
                  " 10 " + std::to_string((200 - frame) * 100) + "\nsleep 100\n";
    }
    return script + "write PASS_END\nwrite ENC_END\n";
}

// The steady encode in the floor program: a bare status box that shows the
// same texts at the same moments (see StatusFloor.cpp), under the same
// conditions as the tool's cpu figure: the window idle for 0.5 s, then the
// Unix process's CPU from the start of the run (a message, where the tool
// gets a drop) until the run has ended, which the floor tells in its caption.
int Floor(const std::wstring& floor, const std::wstring& standIn, bool withBar) {
    const ToolFolder folder(L"tolvane-floor");
    if (!folder.CopyIn(floor, L"status_floor.exe") || !folder.CopyIn(standIn, L"tolvane.exe")) {
        std::fprintf(stderr, "cannot copy %ls and %ls into a folder of their own\n", floor.c_str(),
                     standIn.c_str());
        return 1;
    }
    const std::wstring source = folder.WriteScript(L"bench clip.avs", SteadyScript());
    Started started;
    if (!Start(folder.PathOf(L"status_floor.exe"), started,
               L"\"" + source + L"\"" + (withBar ? L" bar" : L""))) {
        return 1;
    }
    ::Sleep(500);
    const unsigned long unixPid = UnixProcessOf(folder.PathOf(L"status_floor.exe"));
    const double ticksBefore = UnixTicks(unixPid);
    const double begin = Seconds();
    ::PostMessageW(started.Window, WM_APP, 0, 0);
    // Another process's caption comes from Wine's server, without a message
    // to the floor: "Floor done: N texts" at the end.
    const std::wstring done = L"Floor done: ";
    std::wstring caption;
    while (Seconds() - begin < 120) {
        wchar_t text[128] = {};
        ::GetWindowTextW(started.Window, text, 128);
        caption = text;
        if (caption.compare(0, done.size(), done) == 0 || caption == L"Floor failed") {
            break;
        }
        ::Sleep(20);
    }
    const double wall = Seconds() - begin;
    const double ticks = UnixTicks(unixPid) - ticksBefore;
    Stop(started);
    if (caption.compare(0, done.size(), done) != 0) {
        std::fprintf(stderr, "the floor's run did not end: \"%ls\"\n", caption.c_str());
        return 1;
    }
    const char* label = withBar ? "floor_bar" : "floor";
    PrintUnixCpu(label, ticksBefore, ticks, wall);
    std::printf("%s_wall_s %.2f\n%s_status_texts %d\n", label, wall, label,
                _wtoi(caption.c_str() + done.size()));
    return 0;
}

constexpr int kFloodLines = 200000;

// `writeSize` bytes a write: 4 KiB as a C runtime's buffered output, or more.
std::string FloodScript(int writeSize) {
    return "write VERSION 1 0 :bench\nwindow\nsleep 300\nwrite ENC_START 1 " +
           std::to_string(kFloodLines) + "\nwrite PASS_START\nflood-writes " +
           std::to_string(writeSize) + "\nflood " + std::to_string(kFloodLines) +
           " PROGRESS {i} 12940000 29.97 65000\nwrite PASS_END\nwrite ENC_END\nreport flood.txt\n";
}

// The same stand-in and script, writing into a pipe that this program drains
// with plain reads in a loop, as fast as they go.
int PlainReader(const std::wstring& standIn, int writeSize) {
    const ToolFolder folder(L"tolvane-plain");
    const std::wstring source = folder.WriteScript(L"flood clip.avs", FloodScript(writeSize));
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        return 1;
    }
    AutoCloseHandle reader(readEnd);
    AutoCloseHandle writer(writeEnd);
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    std::wstring commandLine = L"x \"" + source + L"\" -f";
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(standIn.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
        return 1;
    }
    AutoCloseHandle process(info.hProcess);
    AutoCloseHandle thread(info.hThread);
    writer.reset(); // the read fails once the stand-in has gone
    std::vector<char> buffer(64 * 1024);
    DWORD got = 0;
    unsigned long long total = 0;
    while (
        ::ReadFile(reader.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
        total += got;
    }
    ::WaitForSingleObject(process.get(), 10000);
    const std::optional<std::string> report = ReadWholeFile(folder.PathOf(L"flood.txt"));
    std::printf("plain_read_bytes %llu\n", total);
    std::printf("%s", report ? report->c_str() : "");
    return report ? 0 : 1;
}

// 40 MB without CR LF in one write, far past the 1 MiB bound of a line.
std::string LongLineScript() {
    return "write VERSION 1 0 :bench\nwindow\nsleep 300\nrepeat 40000000 x\nwrite ENC_END\n";
}

std::string BurstScript() {
    return "write VERSION 1 0 :bench\nwindow\nsleep 300\nwrite ENC_START 1 100000\nwrite "
           "PASS_START\n"
           "burst 100000 PROGRESS {i} 12940000 29.97 65000\nwrite PASS_END\nwrite ENC_END\n";
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"startup" && argc == 4) {
        return Startup({argv[2]}, _wtoi(argv[3]));
    }
    if (mode == L"startup-against" && argc == 5) {
        return Startup({argv[2], argv[3]}, _wtoi(argv[4]));
    }
    if (mode == L"startup-against" && argc == 6) {
        return Startup({argv[2], argv[3], argv[4]}, _wtoi(argv[5]));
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
    if (mode == L"cpu-minimized" && argc == 4) {
        return Encode(argv[2], argv[3], SteadyScript(), "cpu", false, true);
    }
    if (mode == L"cpu-floor" && argc == 4) {
        return Floor(argv[2], argv[3], false);
    }
    if (mode == L"cpu-floor-bar" && argc == 4) {
        return Floor(argv[2], argv[3], true);
    }
    if (mode == L"long-line" && argc == 4) {
        return Encode(argv[2], argv[3], LongLineScript(), "long_line", true);
    }
    if (mode == L"burst" && argc == 4) {
        return Encode(argv[2], argv[3], BurstScript(), "burst", true);
    }
    const auto writeSize = [&](int at) { return argc > at ? _wtoi(argv[at]) : 4096; };
    if (mode == L"flood" && (argc == 4 || argc == 5)) {
        return Encode(argv[2], argv[3], FloodScript(writeSize(4)), "flood", true);
    }
    if (mode == L"plain-flood" && (argc == 3 || argc == 4)) {
        return PlainReader(argv[2], writeSize(3));
    }
    std::fprintf(stderr,
                 "usage: window_bench startup EXE RUNS | startup-against EXE OTHER [THIRD] RUNS |"
                 " memory EXE |"
                 " cpu|cpu-minimized|encode|burst|flood|long-line TOOL STANDIN"
                 " | cpu-floor|cpu-floor-bar FLOOR STANDIN"
                 " | plain-flood STANDIN [WRITE]\n");
    return 2;
}
