#pragma once
// Driving another process's windows as a user would, under Wine on Xvfb: its
// message boxes, real mouse clicks and key presses through SendInput, and the
// pixels that the screen shows.

#include "DrawnImage.h"
#include "WaitFor.h"

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// A message box (class #32770) of another process.
struct MessageBoxInfo {
    HWND Window = nullptr;
    std::wstring Title;
    std::wstring Text; // of its text control
    explicit operator bool() const { return Window != nullptr; }
};

// The visible message box of the process, if one is up.
MessageBoxInfo FindMessageBox(DWORD processId);
MessageBoxInfo WaitForMessageBox(DWORD processId, DWORD timeoutMs = kGenerousWaitMs);
// Presses the box's button (IDOK, IDYES, IDNO, ...); true once the box has gone.
bool PressBoxButton(const MessageBoxInfo& box, int buttonId);
// Moves the box to the screen's top left corner, off the tool's window.
void MoveBoxAside(const MessageBoxInfo& box);

// A dialog box of another process read through its child controls, as a task
// dialog is read under Wine (Windows draws a task dialog's texts in one
// control of its own, which only UI Automation reads).
struct BoxControls {
    struct Button {
        int Id = 0;
        std::wstring Text;
    };
    HWND Window = nullptr;
    std::wstring Title;
    std::wstring Text;           // of its first static control with a text
    bool HasIcon = false;        // a static control shows an icon
    std::vector<Button> Buttons; // in the order of its controls
    explicit operator bool() const { return Window != nullptr; }
    // The id of the button with this text, or 0.
    int ButtonId(const std::wstring& text) const;
};
BoxControls ReadBoxControls(HWND box);
// The visible box (class #32770) of the process whose text starts with `text`.
BoxControls WaitForBoxReading(DWORD processId, const std::wstring& text,
                              DWORD timeoutMs = kGenerousWaitMs);

// A left click at a screen point, as the mouse makes it.
void ClickAt(POINT screenPoint);
// Clicks the centre of the window once it is uncovered there and takes input.
bool ClickCentreOf(HWND window);
// Makes the window the foreground window, so that it gets the keyboard.
bool BringToFront(HWND window);
// Key presses for the characters of `text`, with Shift where a character needs it.
void TypeText(const std::wstring& text);
// One press of a key (VK_TAB, VK_RETURN, 'C', ...), with the modifier keys
// (VK_SHIFT, VK_CONTROL) held down around it.
void PressKey(WORD virtualKey, std::initializer_list<WORD> modifiers = {});
// The text on the clipboard, empty when it holds none.
std::wstring ClipboardText();

// What the screen shows in an area, as COLORREF values row by row.
ScreenImage CaptureScreen(const RECT& area);
// A window's client area in screen coordinates.
RECT ClientRectOnScreen(HWND window);

std::string ColorText(COLORREF color); // "(r,g,b)"
