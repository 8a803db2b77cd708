#pragma once
// The taskbar button of a window through ITaskbarList3 (Windows 7 and later).
// Made once the shell has sent "TaskbarButtonCreated"; where the interface is
// missing or fails, it does nothing.

#include "drop_window/core/TaskbarProgress.h"
#include "win32/ScopedWin32.h"

#include <shobjidl.h>
#include <windows.h>

#include <functional>

// Makes the taskbar list the button speaks to: the shell's (CreateTaskbarList),
// or a test's own. OLE must be initialised on this thread.
using TaskbarListSource = std::function<HRESULT(ITaskbarList3** list)>;
HRESULT CreateTaskbarList(ITaskbarList3** list);

class Win32TaskbarButton : public TaskbarButton {
  public:
    explicit Win32TaskbarButton(TaskbarListSource source = CreateTaskbarList);

    // False when the interface is not available; the object then does nothing.
    bool Connect(HWND window);
    void SetState(TaskbarState state) override;
    void SetValue(double fraction) override;

  private:
    TaskbarListSource source_;
    HWND window_ = nullptr;
    ComPtr<ITaskbarList3> taskbar_;
};

// The message the shell sends when a window's taskbar button exists.
UINT TaskbarButtonCreatedMessage();

// Lets that message through the window's message filter, so that it reaches
// the window also when the tool runs elevated and the shell does not (Windows
// drops messages from a lower integrity level otherwise). True when allowed;
// false before Windows 7, which has neither the filter call nor the interface.
bool AllowTaskbarButtonCreated(HWND window);
