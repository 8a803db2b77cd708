// The encoder's process under the link: its pause, as its debugger or with
// its threads suspended, let go of at every end, also at a crash of the
// program that paused it; its priority and its exit code.

#include "win32/ScopedWin32.h"

#include "EncoderLinkAccess.h"
#include "EncoderLinkFixture.h"
#include "WaitFor.h"

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The tests look into every part of the link.
using namespace modTolvaneDrop;

namespace {

// The suspend count of each thread of the process, read by suspending and
// resuming each once.
std::vector<DWORD> SuspendCounts(DWORD processId) {
    std::vector<DWORD> counts;
    const AutoCloseHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more;
         more = ::Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID != processId) {
            continue;
        }
        const AutoCloseHandle thread(
            ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID));
        const DWORD count = ::SuspendThread(thread.get());
        ::ResumeThread(thread.get());
        counts.push_back(count);
    }
    return counts;
}

bool AllAre(const std::vector<DWORD>& counts, bool suspended) {
    return !counts.empty() && std::all_of(counts.begin(), counts.end(), [&](DWORD count) {
        return suspended ? count >= 1 && count != static_cast<DWORD>(-1) : count == 0;
    });
}

bool IsOfOurBitness(DWORD processId) {
    const AutoCloseHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    BOOL ours = FALSE;
    BOOL its = FALSE;
    return process && ::IsWow64Process(::GetCurrentProcess(), &ours) &&
           ::IsWow64Process(process.get(), &its) && ours == its;
}

// Another debugger of some processes: a thread of the test that attaches to
// each and continues every debug event, so that they run as before while
// they have a debugger, which the tool then cannot be.
class ForeignDebugger {
  public:
    explicit ForeignDebugger(std::vector<DWORD> processIds)
        : settled_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          thread_([this, processIds] { Run(processIds); }) {
        ::WaitForSingleObject(settled_.get(), static_cast<DWORD>(kGiveUpMs));
    }
    ~ForeignDebugger() {
        stop_ = true;
        thread_.join();
    }
    ForeignDebugger(const ForeignDebugger&) = delete;
    ForeignDebugger& operator=(const ForeignDebugger&) = delete;

  private:
    void Run(const std::vector<DWORD>& processIds) {
        std::vector<DWORD> attached;
        for (const DWORD id : processIds) {
            // Windows refuses a 32-bit debugger a 64-bit process; Wine lets it
            // attach, and the process then crashes.
            if (IsOfOurBitness(id) && ::DebugActiveProcess(id)) {
                attached.push_back(id);
            }
        }
        if (!attached.empty()) {
            ::DebugSetProcessKillOnExit(FALSE);
        }
        // Each attach ends with a breakpoint on a thread that the system
        // starts in the process and that exits once continued: settled when
        // each of those has gone, so that the process has only its own threads.
        std::vector<DWORD> breakThreads;
        std::size_t gone = 0;
        if (attached.empty()) {
            ::SetEvent(settled_.get());
        }
        DEBUG_EVENT event{};
        while (!stop_) {
            if (!::WaitForDebugEvent(&event, 50)) {
                continue;
            }
            DWORD status = DBG_CONTINUE;
            switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                if (event.u.CreateProcessInfo.hFile != nullptr) {
                    ::CloseHandle(event.u.CreateProcessInfo.hFile);
                }
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (event.u.LoadDll.hFile != nullptr) {
                    ::CloseHandle(event.u.LoadDll.hFile);
                }
                break;
            case EXCEPTION_DEBUG_EVENT:
                if (event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT) {
                    breakThreads.push_back(event.dwThreadId);
                } else {
                    status = DBG_EXCEPTION_NOT_HANDLED;
                }
                break;
            case EXIT_THREAD_DEBUG_EVENT:
                if (std::find(breakThreads.begin(), breakThreads.end(), event.dwThreadId) !=
                        breakThreads.end() &&
                    ++gone == attached.size()) {
                    ::SetEvent(settled_.get());
                }
                break;
            default:
                break;
            }
            ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        }
        for (const DWORD id : attached) {
            ::DebugActiveProcessStop(id);
        }
    }

    AutoCloseHandle settled_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

bool HasDebugger(HANDLE process) {
    BOOL present = FALSE;
    return ::CheckRemoteDebuggerPresent(process, &present) && present;
}

// The way this test, and a tool of its build, can hold the encoder: as its
// debugger, unless this is a 32-bit test and the encoder a 64-bit program
// (not under WoW64 while the test is). A 64-bit test debugs both.
PauseWay WayToHold(HANDLE process) {
    BOOL ours = FALSE;
    BOOL its = FALSE;
    EXPECT_TRUE(::IsWow64Process(::GetCurrentProcess(), &ours));
    EXPECT_TRUE(::IsWow64Process(process, &its));
    return sizeof(void*) == 8 || ours == its ? PauseWay::Debugger : PauseWay::Suspension;
}

// Whether the encoder's window takes a message within `timeoutMs`: a paused
// encoder's cannot.
bool WindowAnswers(uint32_t window, DWORD timeoutMs) {
    DWORD_PTR ignored = 0;
    return ::SendMessageTimeoutW(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)), WM_NULL, 0,
                                 0, SMTO_NORMAL, timeoutMs, &ignored) != 0;
}

// What a held encoder wrote before its pause is read, a read at a time; then
// it writes nothing more, to the pipe or to its tick file, and still runs.
void ExpectHeld(EncoderLink& link, const std::wstring& tick) {
    while (LinesCome(link, 200)) {
    }
    const std::optional<std::string> before = ReadWholeFile(tick);
    EXPECT_FALSE(LinesCome(link, 500));
    EXPECT_EQ(ReadWholeFile(tick), before);
    EXPECT_TRUE(link.IsEncoderRunning());
}

// A pause that takes hold of nothing says so: here an encoder that has
// exited, which the run may not have noticed yet, and neither a debugger nor
// a suspension can hold.
TEST_F(EncoderLinkTest, APauseThatHoldsNothingFails) {
    EncoderLink link;
    EXPECT_FALSE(link.HasExited()) << "before a start";
    EXPECT_FALSE(link.SuspendEncoder());
    link.StartEncoder(StandInPath(), Script("write ENC_END\r\n"), L"-x l");
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while (link.IsEncoderRunning() && ::GetTickCount64() < giveUp) {
        ::Sleep(10);
    }
    EXPECT_TRUE(link.HasExited()) << "with its last line still to be read";
    EXPECT_FALSE(link.SuspendEncoder());
    EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(link), PauseWay::None);
    Lines lines;
    LineViews views;
    while (link.ReadLines(views) && ::GetTickCount64() < giveUp) {
        lines.insert(lines.end(), views.begin(), views.end());
    }
    EXPECT_EQ(lines, (Lines{L"ENC_END"}));
}

TEST_F(EncoderLinkTest, PauseHoldsTheEncoderAsItsDebuggerWhereItCanAndLetsGoAtEveryEnd) {
    // Both builds of the stand-in where this build carries both and Windows
    // runs both: a 64-bit encoder cannot have a 32-bit tool as its debugger.
    for (const StandInBits bits : {StandInBits::x86, StandInBits::x64}) {
        if (!CanRun(bits)) {
            continue;
        }
        SCOPED_TRACE(NameOf(bits));
        const std::wstring tick = PathOf(L"tick.txt");
        EncoderLink link;
        link.StartEncoder(StandInBesideTest(bits),
                          Script("window\r\ntick 100000 20 PROGRESS {i} 1 1 1\r\n", L"held.avs"),
                          L"-x l");
        Lines seen;
        ASSERT_NE(WaitForInit(link, seen), 0u);
        ASSERT_TRUE(LinesCome(link, kGiveUpMs));
        const PauseWay way = WayToHold(link.Process());
        EXPECT_EQ(way, CanDebug(bits) ? PauseWay::Debugger : PauseWay::Suspension);
        const bool asDebugger = way == PauseWay::Debugger;
        EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(link), PauseWay::None);
        EXPECT_FALSE(HasDebugger(link.Process()));
        for (const char* round : {"the first pause", "a pause after a resume"}) {
            SCOPED_TRACE(round);
            EXPECT_TRUE(link.SuspendEncoder());
            EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(link), way);
            EXPECT_EQ(HasDebugger(link.Process()), asDebugger);
            EXPECT_TRUE(link.SuspendEncoder()); // held already: nothing changes
            EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(link), way);
            ExpectHeld(link, tick);

            link.ResumeEncoder();
            EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(link), PauseWay::None);
            EXPECT_FALSE(HasDebugger(link.Process())) << "the tool is still its debugger";
            EXPECT_TRUE(LinesCome(link, kGiveUpMs));
        }

        const testing::ScopedTrace releaseAll(
            __FILE__, __LINE__, "every pause of the process let go at once, as a crash does");
        EncoderLink other;
        other.StartEncoder(StandInBesideTest(bits),
                           Script("window\r\nwait-close\r\n", L"other.avs"), L"-x l");
        const uint32_t otherWindow = WaitForInit(other, seen);
        ASSERT_NE(otherWindow, 0u);
        link.SuspendEncoder();
        other.SuspendEncoder();
        EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(other), way);
        EXPECT_FALSE(WindowAnswers(otherWindow, 300)) << "the paused encoder answered";
        ReleaseEveryPause();
        EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(link), PauseWay::None);
        EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(other), PauseWay::None);
        EXPECT_FALSE(HasDebugger(other.Process()));
        EXPECT_TRUE(WindowAnswers(otherWindow, static_cast<DWORD>(kGiveUpMs)));
        EXPECT_TRUE(LinesCome(link, kGiveUpMs));

        SCOPED_TRACE("let go of while paused");
        link.SuspendEncoder();
        const AutoCloseHandle process(
            ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                          FALSE, ::GetProcessId(link.Process())));
        while (LinesCome(link, 200)) {
        }
        const std::optional<std::string> before = ReadWholeFile(tick);
        link.CloseEncoder();
        EXPECT_FALSE(HasDebugger(process.get()));
        // Going on, it ticks, or ends at its first write into the closed pipe.
        EXPECT_TRUE(WaitUntil([&] {
            return ReadWholeFile(tick) != before ||
                   ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
        })) << "it did not go on";
        ::TerminateProcess(process.get(), 0);
        EXPECT_TRUE(::PostMessageW(reinterpret_cast<HWND>(static_cast<uintptr_t>(otherWindow)),
                                   WM_CLOSE, 0, 0));
    }
}

// The ends of the program that skip every destructor let go of the pause
// first. An exception that nothing handles does so in the tool's own filter,
// while the system's handling of the crash (a crash dialog) still keeps the
// program alive: a frozen debuggee would wait for the program's end,
// suspended threads for good. std::terminate does so before abort(); after
// it, only the suspended threads of a 64-bit encoder show the difference.
TEST_F(EncoderLinkTest, AnUnhandledExceptionOrStdTerminateLetsGoOfThePause) {
    for (const StandInBits bits : {StandInBits::x86, StandInBits::x64}) {
        for (const bool crash : {true, false}) {
            if (!CanRun(bits)) {
                continue;
            }
            SCOPED_TRACE(NameOf(bits));
            SCOPED_TRACE(crash ? "an unhandled exception" : "std::terminate");
            const std::wstring tick = PathOf(L"tick.txt");
            const std::wstring report = PathOf(L"paused.txt");
            ::DeleteFileW(report.c_str());
            const std::wstring eventName =
                L"TolvanePauseCrash" + std::to_wstring(::GetCurrentProcessId());
            const AutoCloseHandle go(::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
            ASSERT_TRUE(go);
            // Beside the test, where the stand-in of its own bitness lies.
            const std::wstring ownFolder =
                StandInBesideTest(kSixtyFourBitBuild ? StandInBits::x64 : StandInBits::x86);
            std::wstring commandLine =
                L"\"" + ownFolder.substr(0, ownFolder.rfind(L'\\')) +
                L"\\pause_crash_helper.exe\" \"" + StandInBesideTest(bits) + L"\" \"" +
                Script("tick 100000 20 PROGRESS {i} 1 1 1\r\n", L"crash.avs") + L"\" \"" + report +
                L"\" " + eventName + (crash ? L" crash" : L" terminate");
            STARTUPINFOW startup{};
            startup.cb = sizeof(startup);
            PROCESS_INFORMATION started{};
            ASSERT_TRUE(::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE,
                                         CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started));
            const AutoCloseHandle helper(started.hProcess);
            const AutoCloseHandle helperThread(started.hThread);
            std::string paused;
            ASSERT_TRUE(WaitUntil([&] {
                paused = ReadWholeFile(report).value_or("");
                return paused.find('\n') != std::string::npos ||
                       ::WaitForSingleObject(helper.get(), 0) == WAIT_OBJECT_0;
            })) << "the helper never paused the encoder";
            const std::size_t space = paused.find(' ');
            ASSERT_NE(space, std::string::npos) << "the helper ended: " << paused;
            EXPECT_EQ(paused.substr(0, space), CanDebug(bits) ? "debugger" : "suspension");
            const AutoCloseHandle encoder(
                ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                              FALSE, static_cast<DWORD>(std::stoul(paused.substr(space + 1)))));
            ASSERT_TRUE(encoder);
            ::Sleep(500); // what it wrote before the pause is on disk
            const std::optional<std::string> before = ReadWholeFile(tick);
            ::Sleep(500); // twenty-five ticks, were it running
            EXPECT_EQ(ReadWholeFile(tick), before) << "the encoder went on while paused";

            ASSERT_TRUE(::SetEvent(go.get()));
            // Going on, it ticks, or, once the helper has gone, ends at its
            // first write into the pipe that nobody reads with its own code.
            EXPECT_TRUE(WaitUntil([&] {
                DWORD code = STILL_ACTIVE;
                return ReadWholeFile(tick) != before ||
                       (::GetExitCodeProcess(encoder.get(), &code) && code == 1);
            })) << "the crash did not let go of the pause";
            if (crash) {
                EXPECT_EQ(::WaitForSingleObject(helper.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
                    << "the crashed helper did not stay alive";
            }
            ::TerminateProcess(helper.get(), 0);
            ::TerminateProcess(encoder.get(), 0);
            ::WaitForSingleObject(encoder.get(), static_cast<DWORD>(kGiveUpMs));
        }
    }
}

// Where the encoder has a debugger already, the tool cannot be one, and it
// suspends the encoder's threads instead.
TEST_F(EncoderLinkTest, PauseSuspendsEveryThreadOfTheEncoderAndNoOther) {
    const std::wstring tick = PathOf(L"tick.txt");
    EncoderLink link;
    link.StartEncoder(StandInPath(),
                      Script("window\r\ntick 100000 20 PROGRESS {i} 1 1 1\r\n", L"paused.avs"),
                      L"-x l");
    EncoderLink other;
    other.StartEncoder(StandInPath(), Script("window\r\nwait-close\r\n", L"other.avs"), L"-x l");
    Lines seen;
    ASSERT_NE(WaitForInit(link, seen), 0u);
    const uint32_t otherWindow = WaitForInit(other, seen);
    ASSERT_TRUE(LinesCome(link, kGiveUpMs));
    const DWORD processId = ::GetProcessId(link.Process());
    const DWORD otherId = ::GetProcessId(other.Process());
    // (It cannot debug a 64-bit encoder; the tool suspends that one anyway.)
    const ForeignDebugger debugger({processId, otherId});

    link.SuspendEncoder();
    EXPECT_EQ(EncoderLinkAccess::PauseWayTaken(link), PauseWay::Suspension);
    EXPECT_TRUE(AllAre(SuspendCounts(processId), true));
    EXPECT_TRUE(AllAre(SuspendCounts(otherId), false));
    ExpectHeld(link, tick);

    link.ResumeEncoder();
    EXPECT_TRUE(AllAre(SuspendCounts(processId), false));
    EXPECT_TRUE(LinesCome(link, kGiveUpMs));
    link.ResumeEncoder(); // nothing suspended: nothing happens
    EXPECT_TRUE(AllAre(SuspendCounts(processId), false));

    // Ended while paused, it ends the run as any exit does.
    link.SuspendEncoder();
    ASSERT_TRUE(::TerminateProcess(link.Process(), 7));
    ReadAllLines(link);
    EXPECT_EQ(link.ExitCode(), 7u);

    // Let go of while paused, the encoder goes on.
    other.SuspendEncoder();
    EXPECT_TRUE(AllAre(SuspendCounts(otherId), true));
    const AutoCloseHandle otherProcess(::OpenProcess(SYNCHRONIZE, FALSE, otherId));
    other.CloseEncoder();
    EXPECT_TRUE(AllAre(SuspendCounts(otherId), false));
    EXPECT_TRUE(::PostMessageW(reinterpret_cast<HWND>(static_cast<uintptr_t>(otherWindow)),
                               WM_CLOSE, 0, 0));
    EXPECT_EQ(::WaitForSingleObject(otherProcess.get(), static_cast<DWORD>(kGiveUpMs)),
              WAIT_OBJECT_0);
}

TEST_F(EncoderLinkTest, LowPriorityAppliesToTheRunningEncoderAtOnce) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script("window\r\nwait-close\r\n"), L"-x l");
    Lines seen;
    const uint32_t window = WaitForInit(link, seen);
    EXPECT_EQ(::GetPriorityClass(link.Process()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    link.SetLowPriority(true);
    EXPECT_EQ(::GetPriorityClass(link.Process()), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
    link.SetLowPriority(false);
    EXPECT_EQ(::GetPriorityClass(link.Process()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    EXPECT_TRUE(link.RequestEncoderClose(window));
    ReadAllLines(link);
    link.SetLowPriority(true); // exited: nothing to do, nothing fails
}

TEST_F(EncoderLinkTest, ExitCodeIsTheEncodersOwn) {
    for (const uint32_t code : {0u, 42u, 0xC0000005u}) {
        EncoderLink link;
        link.StartEncoder(StandInPath(), Script("exit " + std::to_string(code) + "\r\n"), L"-x l");
        ReadAllLines(link);
        EXPECT_EQ(link.ExitCode(), code);
    }
}

} // namespace
