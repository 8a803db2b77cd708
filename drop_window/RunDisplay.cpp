#include "drop_window/RunDisplay.h"

#include <utility>

RunDisplay::RunDisplay(TaskbarListSource taskbarList) : taskbarButton_(std::move(taskbarList)) {}

void RunDisplay::SetUp(HWND statusBox, HWND picture) {
    statusBox_ = statusBox;
    bar_.SetUp(picture); // redraws the last fraction at the new size
}

void RunDisplay::ConnectTaskbar(HWND window) {
    taskbar_.Attach(taskbarButton_.Connect(window) ? &taskbarButton_ : nullptr);
}

void RunDisplay::RunStarted() {
    taskbar_.RunStarted();
    SetProgress(0);
}

void RunDisplay::RunPaused(bool paused) {
    taskbar_.RunPaused(paused);
}

void RunDisplay::RunFailed() {
    taskbar_.RunFailed();
}

void RunDisplay::RunEnded() {
    taskbar_.RunEnded();
}

void RunDisplay::SetStatusText(const std::wstring& text) {
    // Laying out the status box's lines is the dearest drawing of a run.
    if (text != statusText_) {
        statusText_ = text;
        ::SetWindowTextW(statusBox_, statusText_.c_str());
    }
}

void RunDisplay::SetProgress(double fraction) {
    bar_.SetProgress(fraction);
    taskbar_.Progress(fraction);
}
