#pragma once
// The taskbar button of a window through ITaskbarList3 (Windows 7 and later).
// Made once the shell has sent "TaskbarButtonCreated"; where the interface is
// missing or fails, it does nothing.

#include "drop_window/core/TaskbarProgress.h"
#include "win32/ScopedWin32.h"

#include <shobjidl.h>
#include <windows.h>

class Win32TaskbarButton : public TaskbarButton {
  public:
    // False when the interface is not available; the object then does nothing.
    bool Connect(HWND window);
    void SetState(TaskbarState state) override;
    void SetValue(double fraction) override;

  private:
    HWND window_ = nullptr;
    ComPtr<ITaskbarList3> taskbar_;
};

// The message the shell sends when a window's taskbar button exists.
UINT TaskbarButtonCreatedMessage();
