#include "encoder_link/ProcessControl.h"

#include <tlhelp32.h>

#include <utility>

namespace modTolvaneDrop {

bool SetProcessLowPriority(HANDLE process, bool low) noexcept {
    return process != nullptr && ::SetPriorityClass(process, low ? BELOW_NORMAL_PRIORITY_CLASS
                                                                 : NORMAL_PRIORITY_CLASS) != FALSE;
}

DWORD ProcessExitCode(HANDLE process) noexcept {
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    return code;
}

bool SuspendedThreads::Suspend(DWORD processId) {
    if (processId == 0 || processId == ::GetCurrentProcessId()) {
        return false;
    }
    // A thread that was still running during a pass may have started another;
    // the next pass finds it. Once a pass finds nothing new, none runs.
    missed_ = false;
    while (!missed_ && SuspendNewThreads(processId)) {
    }
    return !missed_ && !threads_.empty();
}

bool SuspendedThreads::SuspendNewThreads(DWORD processId) {
    const AutoCloseHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) {
        return false;
    }
    bool suspended = false;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more;
         more = ::Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID != processId || Holds(entry.th32ThreadID)) {
            continue;
        }
        AutoCloseHandle thread(::OpenThread(
            THREAD_SUSPEND_RESUME | THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
        // The thread may have ended since the snapshot and its id gone to a
        // thread of another process, which must not be touched; one that is
        // there but may not be opened would run on through the pause.
        if (!thread) {
            missed_ = missed_ || ::GetLastError() != ERROR_INVALID_PARAMETER;
            continue;
        }
        if (::GetProcessIdOfThread(thread.get()) != processId) {
            continue;
        }
        threads_.reserve(threads_.size() + 1); // the thread is kept once it is suspended
        if (::SuspendThread(thread.get()) == static_cast<DWORD>(-1)) {
            DWORD exitCode = 0;
            missed_ = missed_ || !::GetExitCodeThread(thread.get(), &exitCode) ||
                      exitCode == STILL_ACTIVE;
            continue;
        }
        threads_.push_back({entry.th32ThreadID, std::move(thread)});
        suspended = true;
    }
    return suspended;
}

bool SuspendedThreads::Holds(DWORD threadId) const {
    for (const Thread& thread : threads_) {
        if (thread.Id == threadId) {
            return true;
        }
    }
    return false;
}

void SuspendedThreads::Resume() noexcept {
    for (Thread& thread : threads_) {
        ::ResumeThread(thread.Handle.get());
    }
    threads_.clear();
}

namespace {

// The pauses that the process holds now, linked through EncoderPause::next_.
// The tool holds them on its one thread; the list has no lock, so a crash on
// another thread while that one changes it may miss a pause.
EncoderPause* heldPauses = nullptr;

} // namespace

PauseFacts ReadPauseFacts(HANDLE process) noexcept {
    PauseFacts facts;
    facts.ToolIs64Bit = sizeof(void*) == 8;
    BOOL toolIsWow64 = FALSE;
    BOOL encoderIsWow64 = FALSE;
    facts.BitnessKnown = ::IsWow64Process(::GetCurrentProcess(), &toolIsWow64) != FALSE &&
                         ::IsWow64Process(process, &encoderIsWow64) != FALSE;
    facts.ToolIsWow64 = toolIsWow64 != FALSE;
    facts.EncoderIsWow64 = encoderIsWow64 != FALSE;
    BOOL hasDebugger = FALSE;
    // When the question cannot be answered, the attach fails if it has one.
    ::CheckRemoteDebuggerPresent(process, &hasDebugger);
    facts.EncoderHasDebugger = hasDebugger != FALSE;
    return facts;
}

bool EncoderPause::Hold(HANDLE process, DWORD processId) {
    if (way_ != PauseWay::None) {
        return true;
    }
    if (process == nullptr || processId == 0 || processId == ::GetCurrentProcessId()) {
        return false;
    }
    if (ChoosePauseWay(ReadPauseFacts(process)) == PauseWay::Debugger &&
        HoldAsDebugger(processId)) {
        way_ = PauseWay::Debugger;
        debuggee_ = processId;
        debuggerThread_ = ::GetCurrentThreadId();
    } else if (suspended_.Suspend(processId)) {
        way_ = PauseWay::Suspension;
    } else {
        suspended_.Resume(); // none suspended; nothing is held
        return false;
    }
    Enlist();
    return true;
}

bool EncoderPause::HoldAsDebugger(DWORD processId) noexcept {
    // Attaching stops every thread of the process and queues the debug events
    // that describe it, the first of them waiting for a reply that never
    // comes; a new thread would wait for its own event too.
    if (!::DebugActiveProcess(processId)) {
        return false;
    }
    // Until this is set, the tool's end would end the encoder as well. It
    // applies to every debuggee of this thread, now and later.
    if (!::DebugSetProcessKillOnExit(FALSE)) {
        ::DebugActiveProcessStop(processId);
        return false;
    }
    return true;
}

void EncoderPause::Release() noexcept {
    if (way_ == PauseWay::None ||
        (way_ == PauseWay::Debugger && ::GetCurrentThreadId() != debuggerThread_)) {
        return;
    }
    Unlist();
    if (way_ == PauseWay::Debugger) {
        // Detaching replies to every event still pending, so each thread goes
        // on where it stopped, and the encoder is no longer being debugged.
        ::DebugActiveProcessStop(debuggee_);
        debuggee_ = 0;
    }
    suspended_.Resume();
    way_ = PauseWay::None;
}

void EncoderPause::Enlist() noexcept {
    next_ = heldPauses;
    heldPauses = this;
}

void EncoderPause::Unlist() noexcept {
    for (EncoderPause** link = &heldPauses; *link != nullptr; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
    next_ = nullptr;
}

void ReleaseEveryPause() noexcept {
    EncoderPause* pause = heldPauses;
    while (pause != nullptr) {
        EncoderPause* const next = pause->next_; // Release unlists the pause
        pause->Release();
        pause = next;
    }
}

} // namespace modTolvaneDrop
