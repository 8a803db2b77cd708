#include "encoder_link/ProcessControl.h"

#include <tlhelp32.h>

#include <utility>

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
    while (SuspendNewThreads(processId)) {
    }
    return !threads_.empty();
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
        // thread of another process, which must not be touched.
        if (!thread || ::GetProcessIdOfThread(thread.get()) != processId) {
            continue;
        }
        threads_.reserve(threads_.size() + 1); // the thread is kept once it is suspended
        if (::SuspendThread(thread.get()) == static_cast<DWORD>(-1)) {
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
