#pragma once
// A message box whose making does not keep the window from answering.

#include <windows.h>

// MessageBoxW, but while the box and its controls are being made (tens of
// milliseconds under Wine, which makes every button of its template and hides
// the unused ones), the messages other programs send to this thread are
// answered between one control and the next, as the box's own loop answers
// them once it runs. Posted messages wait for that loop.
int AnsweringMessageBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT type);
