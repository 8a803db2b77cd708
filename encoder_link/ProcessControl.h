#pragma once
// What the tool does to the encoder's running process besides starting it
// and asking it to close: its priority, a pause of all its threads, and its
// exit code. Functions of the process handle or id that the encoder link holds.

#include "win32/ScopedWin32.h"

#include <windows.h>

#include <cstddef>
#include <vector>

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

    // True when the process has at least one suspended thread now.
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
};
