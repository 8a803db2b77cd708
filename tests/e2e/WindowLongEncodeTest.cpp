// What an encode left running for hours needs, in the real window: the end
// of the Windows session refused while it runs and carried out cleanly, an
// encoder that dies reported, and the system menu's Low priority and Pause
// (chosen with WM_SYSCOMMAND from outside: the menu itself lives in the tool's
// process, where another cannot read it under Wine); and the order in which
// Windows asks the tool and its encoder whether the session may end.

#include "DesktopDriver.h"
#include "EncodeRuns.h"
#include "FileContent.h"
#include "RemoteProbe.h"
#include "TextConversion.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include "drop_window/core/RunMenu.h"
#include "win32/ScopedWin32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const wchar_t kUnfinished[] = L"Tolvane exited before reporting the end of the encode (exit code ";

// An encoder that reports a frame every 50 ms for hours, and what it has
// reached in tick.txt beside the script. Each run has frames of its own, so
// that the status of the run before cannot pass for this one's.
::testing::AssertionResult StartTicking(const ToolSession& tool) {
    static int runs = 0;
    const std::string frames = std::to_string(100000 + ++runs);
    return StartRun(tool,
                    "window\nwrite VERSION 1 0 :1\nwrite ENC_START 1 " + frames +
                        "\nwrite PASS_START\ntick 100000 50 PROGRESS {i} 1000 25 1000\n",
                    L"/" + Widen(frames) + L" (");
}

std::string Tick(const ToolSession& tool) {
    return ReadWholeFile(tool.Folder() + L"\\tick.txt").value_or("");
}

// Whether the encoder's hidden window answers within `timeoutMs`, as Windows
// needs it to when it asks every window whether the session may end. A
// message that the window has not taken by then is withdrawn.
bool EncoderWindowAnswers(DWORD timeoutMs) {
    const HWND window = ::FindWindowW(L"TolvaneStandInEncoder", nullptr);
    DWORD_PTR ignored = 0;
    return window != nullptr &&
           ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &ignored) != 0;
}

// Runs `routine(argument)` on a new thread of `process`; its exit code, or
// all bits set.
DWORD RunInProcess(HANDLE process, LPTHREAD_START_ROUTINE routine, void* argument) {
    const AutoCloseHandle thread(
        ::CreateRemoteThread(process, nullptr, 0, routine, argument, 0, nullptr));
    DWORD code = 0xFFFFFFFF;
    if (!thread || ::WaitForSingleObject(thread.get(), kGenerousWaitMs) != WAIT_OBJECT_0 ||
        !::GetExitCodeThread(thread.get(), &code)) {
        return 0xFFFFFFFF;
    }
    return code;
}

bool SameBitnessAsThisTest(DWORD processId) {
    const AutoCloseHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    BOOL itsWow64 = FALSE;
    BOOL oursWow64 = FALSE;
    return process && ::IsWow64Process(process.get(), &itsWow64) &&
           ::IsWow64Process(::GetCurrentProcess(), &oursWow64) && itsWow64 == oursWow64;
}

struct ShutdownParameters {
    DWORD Level = 0;
    DWORD Flags = 0;
    bool Read = false;
};

// What GetProcessShutdownParameters answers inside the process `processId`,
// one of the same bitness as this test: the probe DLL is loaded there (kernel32 lies
// at the same address in every process of that bitness in a prefix), its function run
// and the DLL let go again.
ShutdownParameters ShutdownParametersOf(DWORD processId) {
    ShutdownParameters parameters;
    const AutoCloseHandle process(::OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                                                    PROCESS_VM_OPERATION | PROCESS_VM_WRITE |
                                                    PROCESS_VM_READ | SYNCHRONIZE,
                                                FALSE, processId));
    const std::wstring probe = Widen(TOLVANE_SHUTDOWN_LEVEL_PROBE);
    const ScopedLibrary local(::LoadLibraryW(probe.c_str()));
    const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    if (!process || !local || kernel32 == nullptr) {
        return parameters;
    }
    const SIZE_T size = (probe.size() + 1) * sizeof(wchar_t);
    void* const path =
        ::VirtualAllocEx(process.get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (path == nullptr) {
        return parameters;
    }
    const auto loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(::GetProcAddress(kernel32, "LoadLibraryW")));
    const auto freeLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(::GetProcAddress(kernel32, "FreeLibrary")));
    const FARPROC read = ::GetProcAddress(local.get(), "ReadShutdownParameters");
    if (read == nullptr) {
        ::VirtualFreeEx(process.get(), path, 0, MEM_RELEASE);
        return parameters;
    }
    const uintptr_t offset =
        reinterpret_cast<uintptr_t>(read) - reinterpret_cast<uintptr_t>(local.get());
    // The DLL's base there, from the process's list of modules: a thread's
    // exit code would cut a 64-bit base to its low 32 bits.
    const std::wstring probeName = probe.substr(probe.find_last_of(L"\\/") + 1);
    const DWORD loaded = ::WriteProcessMemory(process.get(), path, probe.c_str(), size, nullptr)
                             ? RunInProcess(process.get(), loadLibrary, path)
                             : 0;
    const auto remote = reinterpret_cast<uintptr_t>(
        loaded != 0 && loaded != 0xFFFFFFFF ? RemoteModuleBase(processId, probeName.c_str())
                                            : nullptr);
    if (remote != 0) {
        const DWORD answer = RunInProcess(
            process.get(), reinterpret_cast<LPTHREAD_START_ROUTINE>(remote + offset), nullptr);
        if (answer != 0xFFFFFFFF) {
            parameters = {answer & 0xFFFF, answer >> 16, true};
        }
        RunInProcess(process.get(), freeLibrary, reinterpret_cast<void*>(remote));
    }
    ::VirtualFreeEx(process.get(), path, 0, MEM_RELEASE);
    return parameters;
}

TEST(WindowLongEncodeTest, TheSessionsEndWaitsForAnEncodeAndThenEndsItCleanly) {
    {
        SCOPED_TRACE("idle");
        ToolSession tool;
        ASSERT_EQ(tool.StartFailure(), "");
        EXPECT_EQ(tool.Send(WM_QUERYENDSESSION, 0, 0), TRUE);
        EXPECT_EQ(tool.Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
        tool.Send(WM_ENDSESSION, TRUE, 0);
        EXPECT_TRUE(ExitsCleanly(tool));
    }
    SCOPED_TRACE("during a run");
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(StartRunUntilClose(tool));
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);
    EXPECT_EQ(tool.Send(WM_QUERYENDSESSION, 0, 0), FALSE);
    EXPECT_EQ(tool.Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
    EXPECT_EQ(tool.Send(WM_QUERYENDSESSION, 0, ENDSESSION_CRITICAL), TRUE);
    // Another program refused, and the session goes on: so does the run.
    tool.Send(WM_ENDSESSION, FALSE, 0);
    EXPECT_TRUE(NoBoxShows(tool));
    EXPECT_TRUE(tool.IsBusy()) << tool.VisibleControls();
    EXPECT_TRUE(encoder.IsRunning());

    tool.Send(WM_ENDSESSION, TRUE, 0);
    EXPECT_TRUE(encoder.WaitForCleanExit()) << "the encoder did not get its close request";
    EXPECT_TRUE(ExitsCleanly(tool));
}

TEST(WindowLongEncodeTest, AnEncoderThatEndsWithoutSayingSoIsReported) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    const struct {
        const char* Name;
        const char* Script;
        const wchar_t* Title;
        std::wstring Text;
    } cases[] = {
        {"an exit in the middle", "write VERSION 1 0 :1\nwrite ENC_START 1 10\nexit 3\n", L"Error",
         kUnfinished + std::wstring(L"3).")},
        {"ENC_END without CR LF",
         "write VERSION 1 0 :1\nwrite ENC_START 1 10\nraw ENC_END\nexit 0\n", L"Error",
         kUnfinished + std::wstring(L"0).")},
        {"a failing exit before it began", "write VERSION 1 0 :1\nexit 2\n", L"Error",
         kUnfinished + std::wstring(L"2).")},
        {"a crash", "write VERSION 1 0 :1\nexit 3221225477\n", L"Error",
         kUnfinished + std::wstring(L"0xC0000005).")},
        {"ENC_END and a failing exit", "write ENC_END\nexit 5\n", L"Done",
         L"Encode completed successfully!"},
        {"an ERROR said why", "write ERROR :Cannot open file\nexit 1\n", L"Error",
         L"Cannot open file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(DropScript(tool, L"clip.avs", c.Script));
        EXPECT_TRUE(BoxEndsTheRun(tool, c.Title, c.Text));
    }
    {
        // It ended well before it began, as after its own question was
        // cancelled: back to idle without a word.
        SCOPED_TRACE("a clean exit before ENC_START");
        ASSERT_TRUE(StartRun(tool, "write VERSION 1 0 :1\nsleep 500\nexit 0\n",
                             L"Waiting for compressor selection."));
        EXPECT_TRUE(WaitUntil([&] { return tool.IsIdle(); })) << tool.VisibleControls();
        EXPECT_TRUE(NoBoxShows(tool));
    }
    SCOPED_TRACE("a Stop");
    ASSERT_TRUE(StartRunUntilClose(tool));
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(StopEndsTheRun(tool, encoder));
    EXPECT_TRUE(NoBoxShows(tool));
}

// An encoder that writes ERROR and exits leaves its box open, maybe all
// night: from its exit on the session may end, and what the run held of the
// system goes (which Wine refuses to take at all), though the box stays
// until it is answered.
TEST(WindowLongEncodeTest, AnEncoderThatExitsUnderItsErrorBoxHoldsTheSessionNoLonger) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(DropScript(tool, L"clip.avs",
                           "write ENC_START 1 10\nwrite ERROR :Disk full\nwait-file go\nexit 1\n"));
    const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId());
    ASSERT_TRUE(box);
    EXPECT_EQ(tool.Send(WM_QUERYENDSESSION, 0, 0), FALSE) << "while the encoder runs";
    tool.Send(WM_ENDSESSION, FALSE, 0);
    tool.WriteFile(L"go", "");
    EXPECT_TRUE(WaitUntil([&] { return tool.RunningEncoders().empty(); }));
    EXPECT_TRUE(WaitUntil([&] { return tool.Send(WM_QUERYENDSESSION, 0, 0) == TRUE; }))
        << "the session is held for an encoder that has exited";
    tool.Send(WM_ENDSESSION, FALSE, 0);
    EXPECT_TRUE(::IsWindow(box.Window));
    ASSERT_TRUE(PressBoxButton(box, IDOK));
    // It said why with ERROR: no other box follows.
    EXPECT_TRUE(WaitUntil([&] { return tool.IsIdle(); })) << tool.VisibleControls();
    EXPECT_TRUE(NoBoxShows(tool));
}

TEST(WindowLongEncodeTest, LowPriorityAppliesAtOnceAndToLaterRuns) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(StartRunUntilClose(tool));
    {
        const RunningEncoder encoder(tool);
        ASSERT_TRUE(encoder);
        EXPECT_EQ(encoder.PriorityClass(), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
        tool.ChooseMenuItem(kLowPriorityCommand);
        EXPECT_EQ(encoder.PriorityClass(), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
        tool.ChooseMenuItem(kLowPriorityCommand);
        EXPECT_EQ(encoder.PriorityClass(), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
        tool.ChooseMenuItem(kLowPriorityCommand);
        EXPECT_EQ(encoder.PriorityClass(), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
        ASSERT_TRUE(StopEndsTheRun(tool, encoder));
    }
    ASSERT_TRUE(StartRunUntilClose(tool));
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);
    EXPECT_EQ(encoder.PriorityClass(), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
    ASSERT_TRUE(StopEndsTheRun(tool, encoder));
}

TEST(WindowLongEncodeTest, PauseHoldsTheEncoderWhileTheToolKeepsAnswering) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    tool.ChooseMenuItem(kPauseCommand); // idle: there is nothing to pause
    ASSERT_TRUE(StartTicking(tool));
    {
        const RunningEncoder encoder(tool);
        ASSERT_TRUE(encoder);
        tool.ChooseMenuItem(kPauseCommand);
        ::Sleep(kSettleMs); // what it wrote before the pause is shown
        const std::string tick = Tick(tool);
        const std::wstring status = tool.StatusText();
        ::Sleep(1000); // twenty frames, were it running
        EXPECT_EQ(Tick(tool), tick) << "the encoder went on while paused";
        EXPECT_EQ(tool.StatusText(), status);
        EXPECT_NE(status.find(L"Frame "), std::wstring::npos) << Narrow(status);
        EXPECT_TRUE(tool.Responds());
        EXPECT_TRUE(tool.IsBusy()) << tool.VisibleControls();
        EXPECT_TRUE(encoder.IsRunning());

        tool.ChooseMenuItem(kPauseCommand);
        EXPECT_TRUE(WaitUntil([&] { return Tick(tool) != tick; })) << "it did not go on";
        EXPECT_TRUE(WaitUntil([&] { return tool.StatusText() != status; }));

        // A suspended window could not take Stop's request: it is resumed first.
        tool.ChooseMenuItem(kPauseCommand);
        ASSERT_TRUE(StopEndsTheRun(tool, encoder));
        EXPECT_TRUE(NoBoxShows(tool));
    }
    SCOPED_TRACE("the encoder ends while paused");
    ASSERT_TRUE(StartTicking(tool));
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);
    tool.ChooseMenuItem(kPauseCommand);
    ASSERT_TRUE(encoder.Terminate(7));
    EXPECT_TRUE(BoxEndsTheRun(tool, L"Error", kUnfinished + std::wstring(L"7).")));
}

// A pause held as the encoder's debugger ends with the tool, also an end that
// the tool never sees (End task, a crash): the system detaches, and the
// encoder goes on. A 64-bit encoder cannot have the 32-bit tool as its
// debugger; its threads are suspended instead, which only the tool's own
// ends undo. The x64 tool debugs it.
TEST(WindowLongEncodeTest, APauseHeldAsTheEncodersDebuggerEndsWhenTheToolIsEnded) {
    for (const StandInBits bits : {StandInBits::x86, StandInBits::x64}) {
        if (!CanRun(bits)) {
            continue;
        }
        SCOPED_TRACE(NameOf(bits));
        ToolSession tool(bits == StandInBits::x64 ? ToolSession::Encoder::StandIn64
                                                  : ToolSession::Encoder::StandIn32);
        ASSERT_EQ(tool.StartFailure(), "");
        ASSERT_TRUE(StartTicking(tool));
        const RunningEncoder encoder(tool);
        ASSERT_TRUE(encoder);
        EXPECT_FALSE(encoder.HasDebugger());
        tool.ChooseMenuItem(kPauseCommand);
        ::Sleep(kSettleMs);
        const std::string tick = Tick(tool);
        ::Sleep(1000); // twenty frames, were it running
        ASSERT_EQ(Tick(tool), tick) << "the encoder went on while paused";
        EXPECT_EQ(encoder.Is64Bit(), bits == StandInBits::x64);
        const bool asDebugger = CanDebug(bits);
        EXPECT_EQ(encoder.HasDebugger(), asDebugger)
            << (asDebugger ? "not held as its debugger" : "a 64-bit encoder has a 32-bit debugger");

        ASSERT_TRUE(::TerminateProcess(tool.Process(), 1));
        ASSERT_EQ(::WaitForSingleObject(tool.Process(), kGenerousWaitMs), WAIT_OBJECT_0);
        if (asDebugger) {
            // Going on, its next write finds that nobody reads the pipe any more,
            // and it ends with its own code for that: neither frozen nor ended
            // along with its debugger.
            EXPECT_TRUE(encoder.ExitsWith(1)) << "the encoder did not go on after the tool's end";
        }
    }
}

// Windows asks the encoder's window too whether the session may end, and
// ends a program that does not answer: a paused encoder runs while Windows
// asks, and is paused again when the session goes on; Pause stays checked.
TEST(WindowLongEncodeTest, APausedEncoderRunsToAnswerTheSessionsEndAndIsPausedAgainIfItGoesOn) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(StartTicking(tool));
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);
    tool.ChooseMenuItem(kPauseCommand);
    ::Sleep(kSettleMs);
    std::string tick = Tick(tool);
    EXPECT_FALSE(EncoderWindowAnswers(kSettleMs)) << "the paused encoder answered";

    EXPECT_EQ(tool.Send(WM_QUERYENDSESSION, 0, 0), FALSE) << "the run still holds the session";
    EXPECT_TRUE(EncoderWindowAnswers(kGenerousWaitMs)) << "the encoder could not answer Windows";
    EXPECT_TRUE(WaitUntil([&] { return Tick(tool) != tick; })) << "it did not run";

    // Another program refused, or this one: the session goes on, paused.
    tool.Send(WM_ENDSESSION, FALSE, 0);
    ::Sleep(kSettleMs);
    tick = Tick(tool);
    ::Sleep(1000); // twenty frames, were it running
    EXPECT_EQ(Tick(tool), tick) << "the encoder went on after the session's end was called off";
    EXPECT_FALSE(EncoderWindowAnswers(kSettleMs));
    EXPECT_TRUE(tool.IsBusy()) << tool.VisibleControls();
    EXPECT_TRUE(encoder.IsRunning());

    // Still checked: choosing Pause once more resumes it.
    tool.ChooseMenuItem(kPauseCommand);
    EXPECT_TRUE(WaitUntil([&] { return Tick(tool) != tick; })) << "Pause was no longer checked";
    ASSERT_TRUE(StopEndsTheRun(tool, encoder));
    EXPECT_TRUE(NoBoxShows(tool));
}

// Windows does not promise WM_ENDSESSION to a window that refused the end:
// after a query alone, the encoder is paused again a few seconds later.
TEST(WindowLongEncodeTest, AQueryThatNoEndFollowsLeavesTheEncoderPausedAgain) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(StartTicking(tool));
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(encoder);
    tool.ChooseMenuItem(kPauseCommand);
    ::Sleep(kSettleMs);
    std::string tick = Tick(tool);

    EXPECT_EQ(tool.Send(WM_QUERYENDSESSION, 0, 0), FALSE);
    EXPECT_TRUE(WaitUntil([&] { return Tick(tool) != tick; })) << "it did not run to answer";
    // The tool's timer runs 5 s from the query; no WM_ENDSESSION comes.
    EXPECT_TRUE(WaitUntil([&] { return !EncoderWindowAnswers(kSettleMs); }, 15000))
        << "still running long after the query";
    ::Sleep(kSettleMs);
    tick = Tick(tool);
    ::Sleep(1000); // twenty frames, were it running
    EXPECT_EQ(Tick(tool), tick) << "the encoder went on after a query that no end followed";

    tool.ChooseMenuItem(kPauseCommand);
    EXPECT_TRUE(WaitUntil([&] { return Tick(tool) != tick; })) << "Pause was no longer checked";
    ASSERT_TRUE(StopEndsTheRun(tool, encoder));
}

TEST(WindowLongEncodeTest, ClosingWhilePausedResumesTheEncoderAndAsksItToClose) {
    for (const bool sessionEnds : {false, true}) {
        SCOPED_TRACE(sessionEnds ? "the session ends" : "Yes to the close question");
        ToolSession tool;
        ASSERT_EQ(tool.StartFailure(), "");
        ASSERT_TRUE(StartTicking(tool));
        const RunningEncoder encoder(tool);
        ASSERT_TRUE(encoder);
        tool.ChooseMenuItem(kPauseCommand);
        if (sessionEnds) {
            tool.Send(WM_ENDSESSION, TRUE, 0);
        } else {
            ::PostMessageW(tool.Window(), WM_CLOSE, 0, 0);
            const MessageBoxInfo question = WaitForMessageBox(tool.ProcessId());
            ASSERT_TRUE(question);
            ASSERT_TRUE(PressBoxButton(question, IDYES));
        }
        EXPECT_TRUE(encoder.WaitForCleanExit()) << "the paused encoder never took the request";
        EXPECT_TRUE(ExitsCleanly(tool));
    }
}

// Windows asks processes whether the session may end from the highest
// shutdown level down: the tool before its encoder, which has the level every
// process starts with, so that the tool can resume a paused encoder before
// the encoder's window is asked. (Wine asks in the order of the process ids.)
TEST(WindowLongEncodeTest, TheToolIsAskedAboutTheSessionsEndBeforeItsEncoder) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    ASSERT_TRUE(StartTicking(tool));
    const std::vector<DWORD> encoders = tool.RunningEncoders();
    ASSERT_EQ(encoders.size(), 1u);
    const ShutdownParameters ofTool = ShutdownParametersOf(tool.ProcessId());
    ASSERT_TRUE(ofTool.Read) << "the probe did not run in the tool";
    // A 64-bit encoder cannot take the probe; it has the level all start with.
    DWORD encoderLevel = 0x280;
    if (SameBitnessAsThisTest(encoders[0])) {
        const ShutdownParameters ofEncoder = ShutdownParametersOf(encoders[0]);
        ASSERT_TRUE(ofEncoder.Read) << "the probe did not run in the encoder";
        EXPECT_EQ(ofEncoder.Level, 0x280u);
        encoderLevel = ofEncoder.Level;
    }
    EXPECT_GT(ofTool.Level, encoderLevel);
    EXPECT_LE(ofTool.Level, 0x3FFu) << "in the system's range";
    EXPECT_EQ(ofTool.Flags, 0u);
    const RunningEncoder encoder(tool);
    ASSERT_TRUE(StopEndsTheRun(tool, encoder));
}

} // namespace
