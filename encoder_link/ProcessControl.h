#pragma once
// What the tool does to the encoder's running process besides starting it
// and asking it to close: its priority, a pause of the whole process, and its
// exit code. Functions of the process handle or id that the encoder link holds.

#include "encoder_link/core/PauseWay.h"
#include "win32/ScopedWin32.h"

#include <windows.h>

#include <cstddef>
#include <vector>

namespace modTolvaneDrop {

// Below-normal priority while `low`, normal otherwise. False when the system
// refuses (or there is no process).
bool SetProcessLowPriority(HANDLE process, bool low) noexcept;

// The exit code of a process that has exited.
DWORD ProcessExitCode(HANDLE process) noexcept;

// The threads of one process that a pause has suspended. Suspend takes every
// thread of that process, and only those, also threads started while it
// works; Resume lets exactly those go on, once each. Going out of scope
// resumes them, so no owner can leave the encoder suspended.
class SuspendedThreads {
  public:
    SuspendedThreads() = default;
    ~SuspendedThreads() { Resume(); }
    SuspendedThreads(const SuspendedThreads&) = delete;
    SuspendedThreads& operator=(const SuspendedThreads&) = delete;

    // True when the process has at least one suspended thread now, and no
    // thread of it that still runs was left out (one the tool may not open,
    // or whose suspension failed): the caller then lets go of the rest.
    bool Suspend(DWORD processId);
    void Resume() noexcept;
    std::size_t Count() const { return threads_.size(); }

  private:
    struct Thread {
        DWORD Id;
        AutoCloseHandle Handle;
    };
    // One pass over the system's thread list; true when it suspended a thread.
    bool SuspendNewThreads(DWORD processId);
    bool Holds(DWORD threadId) const;

    std::vector<Thread> threads_;
    bool missed_ = false; // a thread that runs on was found in the last Suspend
};

// A pause of the encoder's process, in the way that ChoosePauseWay picks:
// as its debugger where the tool can be one, otherwise by suspending its
// threads. As the debugger, the tool never waits for the encoder's debug
// events, let alone continues them, so every thread of the encoder stays
// stopped until Release detaches; and since the tool ends its debugging
// without ending the encoder (DebugSetProcessKillOnExit(FALSE)), the system
// detaches too when the tool ends in any way, a crash or End task included.
// Suspended threads outlive the tool, so those are resumed at every end the
// tool sees: Release, going out of scope, and ReleaseEveryPause.
class EncoderPause {
  public:
    EncoderPause() = default;
    ~EncoderPause() { Release(); }
    EncoderPause(const EncoderPause&) = delete;
    EncoderPause& operator=(const EncoderPause&) = delete;

    // Holds the process, of which `process` is a handle with full access;
    // nothing if it is held already. True when it is held now.
    bool Hold(HANDLE process, DWORD processId);
    // Lets the process go on. A debugger can detach only on the thread that
    // attached (the tool's only thread): on another, the pause stays held,
    // until that thread lets go or the tool ends.
    void Release() noexcept;
    PauseWay Way() const { return way_; }

  private:
    bool HoldAsDebugger(DWORD processId) noexcept;
    void Enlist() noexcept;
    void Unlist() noexcept;
    friend void ReleaseEveryPause() noexcept;

    PauseWay way_ = PauseWay::None;
    DWORD debuggee_ = 0;
    DWORD debuggerThread_ = 0; // the thread that attached
    SuspendedThreads suspended_;
    EncoderPause* next_ = nullptr; // the next pause that the process holds
};

// Lets go of every pause that this process holds now, as far as Release can
// on the calling thread: for the ends of the program that skip the owners'
// destructors (an unhandled exception, std::terminate). Allocates nothing.
void ReleaseEveryPause() noexcept;

// What the pause's choice reads from the system about `process`.
PauseFacts ReadPauseFacts(HANDLE process) noexcept;

} // namespace modTolvaneDrop
