#pragma once
// The main window: two option boxes and a frame that takes one dropped file;
// while an encode runs, a Stop button, the status box and the progress bar.
// The window only adapts: it creates and lays out its controls, hands every
// event to the run's lifecycle, whose decision the run carries out, and draws
// and opens the boxes that the run asks for: each returns what the user chose.

#include "drop_window/CountdownBox.h"
#include "drop_window/DropTarget.h"
#include "drop_window/MainControls.h"
#include "drop_window/RunDisplay.h"
#include "drop_window/Win32PowerActions.h"
#include "drop_window/Win32SystemHolds.h"
#include "drop_window/core/EncodeRun.h"
#include "drop_window/core/HiddenKeys.h"
#include "drop_window/core/RunLifecycle.h"
#include "win32/BaseWindow.h"
#include "win32/MessagePump.h"
#include "win32/SystemQueries.h"
#include "win32/WindowHelpers.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

extern const wchar_t kMainWindowClass[];

class frmTolvaneDrop : public BaseWindow<frmTolvaneDrop>, public RunWindow, public MessageFilter {
  public:
    // The encoder is reached through `encoder` for every run of the window.
    // `decimalSeparator` answers the user's decimal separator, asked at the
    // start and again at every change of the regional format. The taskbar
    // button speaks to the taskbar list that `taskbarList` makes.
    explicit frmTolvaneDrop(EncoderPort& encoder,
                            std::function<std::wstring()> decimalSeparator = DecimalSeparator,
                            TaskbarListSource taskbarList = CreateTaskbarList);
    ~frmTolvaneDrop() override;
    frmTolvaneDrop(const frmTolvaneDrop&) = delete;
    frmTolvaneDrop& operator=(const frmTolvaneDrop&) = delete;

    // Window load: caption, encoder path, controls, bar, idle layout; shown.
    bool Create(HINSTANCE instance, int showCommand);
    // Registers the drop target; OLE must be initialised on this thread.
    void AcceptDrops();

    // Key preview and dialog navigation for the one message pump.
    bool PreTranslate(MSG& message) override;

    // What the encode run calls.
    void ShowBusyLayout() override;
    void ShowIdle() override;
    void SetStatusText(const std::wstring& text) override;
    void SetProgress(double fraction) override;
    bool IsMinimised() const override;
    void ShowError(const wchar_t* text) override;
    void ShowRunFailure(const wchar_t* text) override;
    void ShowInfoBox(const wchar_t* text, const wchar_t* title) override;
    bool AskYesNo(const wchar_t* question) override;
    CountdownEnd CountDown(WhenDone action) override;
    void CancelCountdown() override;
    WaitOutcome WaitForNextPoll(void* outputEvent) override;
    void ShowPaused(bool paused) override;
    void DrainPipeUnderBoxes(bool on) override;
    void ArmSessionQueryTimer() override;
    void ArmStartTimer() override;
    void CancelStartTimer() override;
    void DestroyWindow() override;

  private:
    friend class BaseWindow<frmTolvaneDrop>;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Shows what an exception that reached the window's boundary (its window
    // procedure, the drop target, the key preview) stopped; called only
    // inside a catch block.
    void OnException() noexcept;

    void ApplyLayout(int dpi);
    bool DropAcceptedAt(POINT screenPoint) const;
    void OnKeyPress(wchar_t character);

    MainControls controls_;
    FocusKeeper focusKeeper_;
    RunDisplay display_;
    PollTimer pollTimer_{kPollIntervalSeconds};

    RunLifecycle lifecycle_;
    std::function<std::wstring()> decimalSeparator_; // before run_, which starts with its answer
    Win32SystemHolds holds_;                         // before the run, which holds them
    Win32PowerActions power_;                        // before the run, which acts through them
    EncodeRun run_;
    CountdownBox countdown_;

    KeyTrail keyTrail_;
    FileDropTarget dropTarget_;
    bool dropRegistered_ = false;
};
