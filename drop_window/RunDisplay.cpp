#include "drop_window/RunDisplay.h"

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
    Flush();
}

void RunDisplay::RunPaused(bool paused) {
    taskbar_.RunPaused(paused);
}

void RunDisplay::RunFailed() {
    taskbar_.RunFailed();
}

void RunDisplay::RunEnded() {
    Flush();
    taskbar_.RunEnded();
}

void RunDisplay::SetStatusText(const std::wstring& text) {
    if (text != statusText_) {
        statusText_ = text;
        statusChanged_ = true;
    }
}

void RunDisplay::SetProgress(double fraction) {
    barFraction_ = fraction;
    barChanged_ = true;
    taskbar_.Progress(fraction);
}

void RunDisplay::Flush() {
    if (statusChanged_) {
        statusChanged_ = false;
        ::SetWindowTextW(statusBox_, statusText_.c_str());
    }
    if (barChanged_) {
        barChanged_ = false;
        bar_.SetProgress(barFraction_);
    }
}
