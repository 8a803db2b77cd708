#pragma once
// Progress on the window's taskbar button: normal with the fraction of the
// whole encode while a run is busy, paused while its encoder is, the error
// state while the box of a failed run is open, nothing when idle. The button itself is behind a
// small seam, so the states are tested without a taskbar; where there is none, nothing shows.

enum class TaskbarState { NoProgress, Normal, Paused, Error };

class TaskbarButton {
  public:
    virtual ~TaskbarButton() = default;
    virtual void SetState(TaskbarState state) = 0;
    // The fraction is within 0 and 1.
    virtual void SetValue(double fraction) = 0;
};

class TaskbarProgress {
  public:
    // The button can come and go (it is made anew when the taskbar restarts);
    // a new one is brought up to the current state at once. nullptr detaches.
    void Attach(TaskbarButton* button);

    void RunStarted();
    void Progress(double fraction); // clamped; NaN counts as 0
    void RunPaused(bool paused);    // during a run only
    void RunFailed();
    void RunEnded();

  private:
    void Show();
    bool Busy() const { return state_ == TaskbarState::Normal || state_ == TaskbarState::Paused; }

    TaskbarButton* button_ = nullptr;
    TaskbarState state_ = TaskbarState::NoProgress;
    double fraction_ = 0;
};
