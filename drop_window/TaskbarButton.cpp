#include "drop_window/TaskbarButton.h"

#include "win32/OleLibrary.h"
#include "win32/SystemLibrary.h"

#include <cmath>
#include <utility>

namespace {
constexpr ULONGLONG kProgressSteps = 10000;
} // namespace

UINT TaskbarButtonCreatedMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}

bool AllowTaskbarButtonCreated(HWND window) {
    // Looked up, as the rest of Windows 7's: the program still starts on Vista.
    using ChangeFilterFunction = BOOL(WINAPI*)(HWND, UINT, DWORD, PCHANGEFILTERSTRUCT);
    const auto changeFilter = LibraryFunction<ChangeFilterFunction>(
        ::GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx");
    return changeFilter != nullptr &&
           changeFilter(window, TaskbarButtonCreatedMessage(), MSGFLT_ALLOW, nullptr) != FALSE;
}

HRESULT CreateTaskbarList(ITaskbarList3** list) {
    return Ole::CreateInstance(CLSID_TaskbarList, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                               reinterpret_cast<void**>(list));
}

Win32TaskbarButton::Win32TaskbarButton(TaskbarListSource source) : source_(std::move(source)) {}

bool Win32TaskbarButton::Connect(HWND window) {
    window_ = window;
    taskbar_.reset();
    if (FAILED(source_(taskbar_.out())) || !taskbar_) {
        taskbar_.reset();
        return false;
    }
    if (FAILED(taskbar_->HrInit())) {
        taskbar_.reset();
        return false;
    }
    return true;
}

void Win32TaskbarButton::SetState(TaskbarState state) {
    if (!taskbar_) {
        return;
    }
    const TBPFLAG flag = state == TaskbarState::Normal   ? TBPF_NORMAL
                         : state == TaskbarState::Paused ? TBPF_PAUSED
                         : state == TaskbarState::Error  ? TBPF_ERROR
                                                         : TBPF_NOPROGRESS;
    taskbar_->SetProgressState(window_, flag);
}

void Win32TaskbarButton::SetValue(double fraction) {
    if (!taskbar_) {
        return;
    }
    const auto completed = static_cast<ULONGLONG>(std::llround(fraction * kProgressSteps));
    taskbar_->SetProgressValue(window_, completed, kProgressSteps);
}
