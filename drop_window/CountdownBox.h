#pragma once
// The countdown that follows a successful run for which the user chose sleep
// or shutdown (core/RunLifecycle.h), instead of the Done box: a task dialog of
// comctl32 6, which the manifest asks for, so that the keyboard and screen
// readers meet it as they meet the tool's other boxes. TaskDialogIndirect is
// looked up in the comctl32 that the manifest gives when the box is needed,
// so that the program imports nothing more.

#include "drop_window/core/PowerActions.h"

#include <windows.h>

class CountdownBox {
  public:
    enum class End {
        Act,      // its first button, or the count's end
        Cancel,   // Cancel, Esc, its close, Cancel() or the owner's end
        NotShown, // no task dialog here (a comctl32 before version 6)
    };

    // Shows the box over `owner` until it is answered.
    End Show(HWND owner, WhenDone action);
    // Ends the open box as its Cancel button does; nothing if none is open.
    void Cancel();

  private:
    static HRESULT CALLBACK OnNotification(HWND dialog, UINT notification, WPARAM wParam,
                                           LPARAM lParam, LONG_PTR data);
    void Write(int secondsLeft) noexcept;

    HWND dialog_ = nullptr;
    WhenDone action_ = WhenDone::Nothing;
    int secondsShown_ = 0;
    // The dialog's text; the dialog may read it again at any time, so it
    // stays where it is and changes in place.
    wchar_t text_[160] = {};
};
