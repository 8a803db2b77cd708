#pragma once
// The main window: two option boxes and a frame that takes one dropped file;
// while an encode runs, a Stop button, the status box and the progress bar.

#include "drop_window/DropTarget.h"
#include "drop_window/EncodeRun.h"
#include "drop_window/HiddenKeys.h"
#include "drop_window/MessagePump.h"
#include "drop_window/TaskbarButton.h"
#include "drop_window/TaskbarProgress.h"
#include "encoder_link/EncoderLink.h"
#include "progress_bar/ProgressBar.h"
#include "win32/ScopedWin32.h"

#include <windows.h>

#include <string>

extern const wchar_t kMainWindowClass[];

class frmTolvaneDrop : public RunWindow, public MessageFilter {
  public:
    frmTolvaneDrop();
    ~frmTolvaneDrop() override;
    frmTolvaneDrop(const frmTolvaneDrop&) = delete;
    frmTolvaneDrop& operator=(const frmTolvaneDrop&) = delete;

    // Window load: caption, encoder path, controls, bar, idle layout; shown.
    bool Create(HINSTANCE instance, int showCommand);
    // Registers the drop target; OLE must be initialised on this thread.
    void AcceptDrops();
    HWND Handle() const { return hwnd_; }

    // Key preview and dialog navigation for the one message pump.
    bool PreTranslate(MSG& message) override;

    // What the encode run calls.
    void ShowBusyLayout() override;
    void ShowIdle() override;
    void SetStatusText(const std::wstring& text) override;
    void SetProgress(double fraction) override;
    void ShowErrorBox(const std::wstring& text) override;
    void ShowFailureBox(const std::wstring& text) override;
    void ShowInfoBox(const std::wstring& text, const std::wstring& title) override;
    bool WaitForNextPoll() override;

  private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void CreateControls(HINSTANCE instance);
    void ApplyLayout(int dpi);
    bool DropAcceptedAt(POINT screenPoint) const;
    void OnFilesDropped(const std::vector<std::wstring>& files);
    void OnStartTimer();
    void OnKeyPress(wchar_t character);
    void OnClose();
    bool IsChecked(HWND checkBox) const;
    int MessageBoxModal(const std::wstring& text, const std::wstring& title, UINT flags);
    // Shows the last status text and bar that the run set; a burst of
    // messages in one poll costs one repaint.
    void FlushDisplay();
    // At the end of a run, a window in the background flashes its taskbar
    // button until the user comes back to it.
    void FlashIfInBackground();

    HWND hwnd_ = nullptr;
    HWND chkOpt_2Pass = nullptr;
    HWND chkOpt_Overwrite = nullptr;
    HWND fraDrop = nullptr;
    HWND cmdStop = nullptr;
    HWND txtStatus = nullptr;
    HWND picProgress = nullptr;
    HWND focusBeforeDeactivation_ = nullptr;

    ScopedFont font_;
    ProgressBar bar_;
    std::wstring statusText_;
    bool statusChanged_ = false;
    double barFraction_ = 0;
    bool barChanged_ = false;
    TaskbarProgress taskbar_;
    Win32TaskbarButton taskbarButton_;

    std::wstring ExePath;
    std::wstring SourceFile;
    std::wstring Options;

    EncodeRun run_;
    EncoderLink link_;
    bool running_ = false;
    bool closing_ = false;
    int openBoxes_ = 0;

    KeyTrail keyTrail_;
    FileDropTarget dropTarget_;
    bool dropRegistered_ = false;
};
