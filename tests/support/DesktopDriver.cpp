#include "DesktopDriver.h"

#include "WindowSearch.h"

#include "win32/ScopedWin32.h"

#include <cstdio>
#include <cwchar>

namespace {

// The text control of a message box has this id on Windows and in Wine.
constexpr int kBoxTextId = 0xFFFF;

void Send(const std::vector<INPUT>& inputs) {
    ::SendInput(static_cast<UINT>(inputs.size()), const_cast<INPUT*>(inputs.data()), sizeof(INPUT));
}

INPUT Key(WORD virtualKey, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

INPUT Button(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    return input;
}

} // namespace

MessageBoxInfo FindMessageBox(DWORD processId) {
    MessageBoxInfo box;
    box.Window = FindVisibleWindow(processId, L"#32770");
    if (box.Window == nullptr) {
        return box;
    }
    box.Title = TextOf(box.Window);
    const HWND text = ::GetDlgItem(box.Window, kBoxTextId);
    if (text != nullptr) {
        box.Text = TextOf(text);
    }
    return box;
}

MessageBoxInfo WaitForMessageBox(DWORD processId, DWORD timeoutMs) {
    MessageBoxInfo box;
    // The text control is filled while the box is made; wait for both.
    WaitUntil(
        [&] {
            box = FindMessageBox(processId);
            return box && !box.Text.empty();
        },
        timeoutMs);
    return box;
}

bool PressBoxButton(const MessageBoxInfo& box, int buttonId) {
    const HWND button = ::GetDlgItem(box.Window, buttonId);
    if (button == nullptr) {
        return false;
    }
    // Posted: the box's thread may take a while to hide it (Wine waits up to
    // 2 s for a window manager that a bare X server does not have).
    ::PostMessageW(button, BM_CLICK, 0, 0);
    // Gone only once the box has returned and its owner takes input again.
    return WaitUntil([&] { return !::IsWindow(box.Window); });
}

int BoxControls::ButtonId(const std::wstring& text) const {
    for (const Button& button : Buttons) {
        if (button.Text == text) {
            return button.Id;
        }
    }
    return 0;
}

namespace {
BOOL CALLBACK CollectControl(HWND window, LPARAM parameter) {
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
    return TRUE;
}
} // namespace

BoxControls ReadBoxControls(HWND box) {
    BoxControls read;
    if (box == nullptr) {
        return read;
    }
    read.Window = box;
    read.Title = TextOf(box);
    std::vector<HWND> controls;
    ::EnumChildWindows(box, &CollectControl, reinterpret_cast<LPARAM>(&controls));
    for (HWND control : controls) {
        const std::wstring kind = ClassOf(control);
        if (_wcsicmp(kind.c_str(), L"Static") == 0) {
            const LONG style = ::GetWindowLongW(control, GWL_STYLE);
            DWORD_PTR icon = 0;
            if ((style & SS_TYPEMASK) == SS_ICON &&
                ::SendMessageTimeoutW(control, STM_GETICON, 0, 0, SMTO_NORMAL, kGenerousWaitMs,
                                      &icon) &&
                icon != 0) {
                read.HasIcon = true;
            } else if (read.Text.empty()) {
                read.Text = TextOf(control);
            }
        } else if (_wcsicmp(kind.c_str(), L"Button") == 0) {
            read.Buttons.push_back({::GetDlgCtrlID(control), TextOf(control)});
        }
    }
    return read;
}

BoxControls WaitForBoxReading(DWORD processId, const std::wstring& text, DWORD timeoutMs) {
    BoxControls box;
    WaitUntil(
        [&] {
            box = ReadBoxControls(FindVisibleWindow(processId, L"#32770"));
            return box && box.Text.rfind(text, 0) == 0;
        },
        timeoutMs);
    return box;
}

void MoveBoxAside(const MessageBoxInfo& box) {
    ::SetWindowPos(box.Window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ClickAt(POINT screenPoint) {
    ::SetCursorPos(screenPoint.x, screenPoint.y);
    // The warp reaches the display on a path of its own; on a busy machine a
    // click sent at once can land where the pointer was. So the click waits
    // for the pointer, and the same input stream moves it there first.
    WaitUntil(
        [&] {
            POINT now{};
            ::GetCursorPos(&now);
            return now.x == screenPoint.x && now.y == screenPoint.y;
        },
        kSettleMs);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = ::MulDiv(screenPoint.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
    move.mi.dy = ::MulDiv(screenPoint.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    Send({move, Button(MOUSEEVENTF_LEFTDOWN), Button(MOUSEEVENTF_LEFTUP)});
}

bool ClickCentreOf(HWND window) {
    RECT area{};
    ::GetWindowRect(window, &area);
    const POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    // Only where nothing covers it and its window takes input: a click
    // elsewhere would be lost.
    if (!WaitUntil([&] {
            return ::WindowFromPoint(centre) == window &&
                   ::IsWindowEnabled(::GetAncestor(window, GA_ROOT));
        })) {
        return false;
    }
    ClickAt(centre);
    return true;
}

bool BringToFront(HWND window) {
    return WaitUntil([&] {
        if (::GetForegroundWindow() == window) {
            return true;
        }
        ::SetForegroundWindow(window);
        return false;
    });
}

void TypeText(const std::wstring& text) {
    for (wchar_t character : text) {
        const SHORT key = ::VkKeyScanW(character);
        const WORD virtualKey = LOBYTE(key);
        const bool shift = (HIBYTE(key) & 1) != 0;
        std::vector<INPUT> inputs;
        if (shift) {
            inputs.push_back(Key(VK_SHIFT, false));
        }
        inputs.push_back(Key(virtualKey, false));
        inputs.push_back(Key(virtualKey, true));
        if (shift) {
            inputs.push_back(Key(VK_SHIFT, true));
        }
        Send(inputs);
    }
}

void PressKey(WORD virtualKey, std::initializer_list<WORD> modifiers) {
    std::vector<INPUT> inputs;
    for (WORD modifier : modifiers) {
        inputs.push_back(Key(modifier, false));
    }
    inputs.push_back(Key(virtualKey, false));
    inputs.push_back(Key(virtualKey, true));
    for (auto modifier = modifiers.end(); modifier != modifiers.begin();) {
        inputs.push_back(Key(*--modifier, true));
    }
    Send(inputs);
}

std::wstring ClipboardText() {
    // Another process may hold the clipboard open for a moment.
    if (!WaitUntil([] { return ::OpenClipboard(nullptr) != FALSE; }, kSettleMs)) {
        return L"";
    }
    std::wstring text;
    {
        const ScopedGlobalLock data(::GetClipboardData(CF_UNICODETEXT));
        if (data.get() != nullptr) {
            text = static_cast<const wchar_t*>(data.get());
        }
    }
    ::CloseClipboard();
    return text;
}

ScreenImage CaptureScreen(const RECT& area) {
    // A copy of the screen into a bitmap of our own reads what the X server shows.
    const ScopedGetDC screen(nullptr);
    return DrawnImage(screen.get(), area.right - area.left, area.bottom - area.top,
                      [&](HDC memory) {
                          ::BitBlt(memory, 0, 0, area.right - area.left, area.bottom - area.top,
                                   screen.get(), area.left, area.top, SRCCOPY);
                      });
}

RECT ClientRectOnScreen(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    POINT corner{0, 0};
    ::ClientToScreen(window, &corner);
    ::OffsetRect(&client, corner.x, corner.y);
    return client;
}

std::string ColorText(COLORREF color) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d,%d,%d)", GetRValue(color), GetGValue(color),
                  GetBValue(color));
    return text;
}
