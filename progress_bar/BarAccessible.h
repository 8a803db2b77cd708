#pragma once
// The bar as assistive technology sees it (Active Accessibility, and UI
// Automation through its bridge): a progress bar named by the control's
// text, whose value is the percentage it shows ("56%"). Where it is, whether
// it shows and who its parent is come from the system's standard object for
// the control. oleacc.dll is loaded from System32 when a client first asks.

#include <windows.h>

// The answer to the bar's WM_GETOBJECT: an object for OBJID_CLIENT, 0 (so
// that DefWindowProc answers) for any other object or when none can be made,
// memory having run out included.
LRESULT AnswerBarObject(HWND bar, WPARAM wParam, LPARAM lParam) noexcept;

// Tells listening clients that the bar's value has changed.
void NotifyBarValueChanged(HWND bar) noexcept;
