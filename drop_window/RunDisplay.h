#pragma once
// What a busy run shows: the status box's text, the bar and the taskbar
// button. The run sets them at most once per poll (EncodeRun::ShowState),
// and they are drawn at once; a text equal to the one shown costs nothing.

#include "drop_window/TaskbarButton.h"
#include "drop_window/core/TaskbarProgress.h"
#include "progress_bar/ProgressBar.h"

#include <windows.h>

#include <string>

class RunDisplay {
  public:
    // The taskbar button speaks to the taskbar list that `taskbarList` makes.
    explicit RunDisplay(TaskbarListSource taskbarList = CreateTaskbarList);

    // (Re)measures the bar, at the start and after a change of DPI.
    void SetUp(HWND statusBox, HWND picture);
    // The shell made the window's taskbar button (anew, after a restart of the taskbar).
    void ConnectTaskbar(HWND window);

    void RunStarted();           // the bar at 0, drawn at once: no glimpse of the last run's
    void RunPaused(bool paused); // the taskbar's paused state while the encoder is
    void RunFailed();            // the taskbar's error state while the failure box is open
    void RunEnded();

    void SetStatusText(const std::wstring& text);
    // The fraction arrives unclamped; the bar and the taskbar clamp it.
    void SetProgress(double fraction);

  private:
    HWND statusBox_ = nullptr;
    ProgressBar bar_;
    std::wstring statusText_; // what the status box shows
    TaskbarProgress taskbar_;
    Win32TaskbarButton taskbarButton_;
};
