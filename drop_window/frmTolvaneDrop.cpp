#include "drop_window/frmTolvaneDrop.h"

#include "drop_window/Dpi.h"
#include "drop_window/Layout.h"
#include "drop_window/WindowText.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

const wchar_t kMainWindowClass[] = L"TolvaneDropWindow";

namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = 0;
constexpr UINT_PTR kStartTimer = 1; // tmrStartEncode
constexpr UINT kStartDelayMs = 100;
constexpr int kStopId = 100;
constexpr double kPollIntervalSeconds = 0.120; // two polls are never closer than this

constexpr wchar_t kCloseQuestion[] = L"An encode is running. Stop it and close TolvaneDrop?";

std::wstring DecimalSeparator() {
    wchar_t separator[8] = L".";
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) == 0) {
        return L".";
    }
    return separator;
}

std::wstring ModulePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return L"";
        }
        if (length < buffer.size()) {
            return std::wstring(buffer.data(), length);
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The version from the executable's own version resource, read in place:
// VERSION.DLL would cost its loading at every start for these three numbers.
std::wstring ResourceVersionText() {
    const HRSRC resource = ::FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    const HGLOBAL loaded = resource != nullptr ? ::LoadResource(nullptr, resource) : nullptr;
    const auto* data = loaded != nullptr ? static_cast<const unsigned char*>(::LockResource(loaded)) : nullptr;
    // VS_VERSIONINFO: three WORDs, the key "VS_VERSION_INFO" with its zero,
    // padding to a DWORD boundary, then the fixed file information.
    constexpr std::size_t kFixedInfoOffset = (3 * sizeof(WORD) + 16 * sizeof(WCHAR) + 3) & ~std::size_t{3};
    const DWORD size = resource != nullptr ? ::SizeofResource(nullptr, resource) : 0;
    if (data == nullptr || size < kFixedInfoOffset + sizeof(VS_FIXEDFILEINFO)) {
        return VersionText(0, 0, 0);
    }
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, data + kFixedInfoOffset, sizeof info);
    if (info.dwSignature != 0xFEEF04BD) {
        return VersionText(0, 0, 0);
    }
    return VersionText(HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS), HIWORD(info.dwFileVersionLS));
}

std::wstring FromAnsi(const std::string& text) {
    if (text.empty()) {
        return L"";
    }
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

// The encoder link as the encode run sees it.
class LinkPort : public EncoderPort {
  public:
    explicit LinkPort(EncoderLink& link) : link_(link) {}
    void Start(const std::wstring& exePath, const std::wstring& sourcePath,
               const std::wstring& options) override {
        ResetEncoderLink(link_);
        StartEncoder(link_, exePath, sourcePath, options);
    }
    bool ReadLines(std::vector<std::wstring>& lines) override { return ::ReadLines(link_, lines); }
    void Close() override { CloseEncoder(link_); }

  private:
    EncoderLink& link_;
};

} // namespace

frmTolvaneDrop::frmTolvaneDrop()
    : run_(*this, DecimalSeparator()),
      dropTarget_([this](POINT point) { return DropAcceptedAt(point); },
                  [this](const std::vector<std::wstring>& files) { OnFilesDropped(files); }) {}

frmTolvaneDrop::~frmTolvaneDrop() {
    if (hwnd_ != nullptr) {
        ::DestroyWindow(hwnd_);
    }
}

bool frmTolvaneDrop::Create(HINSTANCE instance, int showCommand) {
    RegisterProgressBarClass(instance);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &frmTolvaneDrop::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kMainWindowClass;
    ::RegisterClassExW(&windowClass);

    const std::wstring modulePath = ModulePath();
    const std::wstring caption = L"TolvaneDrop " + ResourceVersionText();
    ExePath = EncoderPathFor(FolderOfPath(modulePath));

    hwnd_ = ::CreateWindowExW(kWindowExStyle, kMainWindowClass, caption.c_str(), kWindowStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance,
                              this);
    if (hwnd_ == nullptr) {
        return false;
    }
    CreateControls(instance);
    ApplyLayout(DpiForWindow(hwnd_));

    // Centred on the work area of the screen the window is on.
    RECT window{};
    ::GetWindowRect(hwnd_, &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    ::SetWindowPos(hwnd_, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    ShowIdle();
    ::ShowWindow(hwnd_, showCommand);
    ::UpdateWindow(hwnd_);
    ::SetFocus(chkOpt_2Pass);
    return true;
}

void frmTolvaneDrop::AcceptDrops() {
    if (!dropRegistered_) {
        dropRegistered_ = ::RegisterDragDrop(hwnd_, &dropTarget_) == S_OK;
    }
}

void frmTolvaneDrop::CreateControls(HINSTANCE instance) {
    auto make = [&](const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle,
                    int id) {
        return ::CreateWindowExW(exStyle, className, text, WS_CHILD | style, 0, 0, 0, 0, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                                 nullptr);
    };
    // Creation order is the tab order.
    chkOpt_2Pass = make(L"BUTTON", L"2-Pass encoding",
                        WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 0);
    chkOpt_Overwrite = make(L"BUTTON", L"Overwrite destination file",
                            WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 0);
    fraDrop = make(L"BUTTON", L"Drop .avs source file here:", WS_VISIBLE | BS_GROUPBOX, 0, 0);
    cmdStop = make(L"BUTTON", L"Stop", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, kStopId);
    txtStatus = make(L"EDIT", L"",
                     WS_TABSTOP | WS_GROUP | ES_MULTILINE | ES_CENTER | ES_READONLY,
                     WS_EX_CLIENTEDGE, 0);
    picProgress = make(kProgressBarClass, L"", 0, WS_EX_CLIENTEDGE, 0);
}

void frmTolvaneDrop::ApplyLayout(int dpi) {
    // The controls still use the old font until they have the new one.
    ScopedFont font(::CreateFontW(-FontHeightPixels(dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma"));

    const int clientWidth = TwipsToPixels(kClientTwips.Width, dpi);
    const int clientHeight = TwipsToPixels(kClientTwips.Height, dpi);
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectForDpi(frame, kWindowStyle, kWindowExStyle, dpi);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    ::SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame's real size may differ from the computed one (a caption that
    // does not scale, a menu-less frame of another height): correct by what
    // the client area actually got.
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    if (client.right != clientWidth || client.bottom != clientHeight) {
        width += clientWidth - client.right;
        height += clientHeight - client.bottom;
        ::SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    const HWND controls[] = {chkOpt_2Pass, chkOpt_Overwrite, fraDrop, cmdStop, txtStatus, picProgress};
    for (int i = 0; i < static_cast<int>(Control::Count); ++i) {
        const PixelRect place = ControlRect(static_cast<Control>(i), dpi);
        ::SetWindowPos(controls[i], nullptr, place.Left, place.Top, place.Width, place.Height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(controls[i], WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    }
    font_ = std::move(font);
    bar_.SetUp(picProgress); // redraws the last fraction at the new size
}

LRESULT CALLBACK frmTolvaneDrop::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* form = static_cast<frmTolvaneDrop*>(create->lpCreateParams);
        form->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<frmTolvaneDrop*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (form == nullptr) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return form->OnMessage(message, wParam, lParam);
}

LRESULT frmTolvaneDrop::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TaskbarButtonCreatedMessage()) {
        taskbar_.Attach(taskbarButton_.Connect(hwnd_) ? &taskbarButton_ : nullptr);
        return 0;
    }
    switch (message) {
    case WM_TIMER:
        if (wParam == kStartTimer) {
            OnStartTimer();
            return 0;
        }
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == kStopId && HIWORD(wParam) == BN_CLICKED) {
            RequestEncoderClose(link_, static_cast<uint32_t>(run_.EncoderWindow));
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
        // The read-only status box keeps the white of a text box.
        if (reinterpret_cast<HWND>(lParam) == txtStatus) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_ACTIVATE:
        // Keep the focused control across deactivation, as dialogs do.
        if (LOWORD(wParam) == WA_INACTIVE) {
            focusBeforeDeactivation_ = ::GetFocus();
        } else if (focusBeforeDeactivation_ != nullptr && ::IsWindowVisible(focusBeforeDeactivation_) &&
                   ::IsChild(hwnd_, focusBeforeDeactivation_)) {
            ::SetFocus(focusBeforeDeactivation_);
            return 0;
        }
        break;
    case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        ApplyLayout(HIWORD(wParam));
        ::SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_DESTROY:
        if (dropRegistered_) {
            ::RevokeDragDrop(hwnd_);
            dropRegistered_ = false;
        }
        ::KillTimer(hwnd_, kStartTimer);
        ::PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

bool frmTolvaneDrop::PreTranslate(MSG& message) {
    if (hwnd_ == nullptr || (message.hwnd != hwnd_ && !::IsChild(hwnd_, message.hwnd))) {
        return false;
    }
    if (message.message == WM_CHAR) {
        OnKeyPress(static_cast<wchar_t>(message.wParam));
    }
    return ::IsDialogMessageW(hwnd_, &message) != FALSE;
}

bool frmTolvaneDrop::DropAcceptedAt(POINT screenPoint) const {
    // While a box of the tool is open the window is disabled: a run started
    // then would live inside the box's loop, with Stop out of reach.
    if (!::IsWindowVisible(fraDrop) || openBoxes_ > 0 || !::IsWindowEnabled(hwnd_)) {
        return false;
    }
    RECT frame{};
    ::GetWindowRect(fraDrop, &frame);
    return ::PtInRect(&frame, screenPoint) != FALSE;
}

void frmTolvaneDrop::OnFilesDropped(const std::vector<std::wstring>& files) {
    if (files.size() != 1) {
        return;
    }
    Options = BuildOptions(IsChecked(chkOpt_2Pass), IsChecked(chkOpt_Overwrite));
    SourceFile = files[0];
    // The run starts from the timer, after the drop has returned to its source.
    ::SetTimer(hwnd_, kStartTimer, kStartDelayMs, nullptr);
}

void frmTolvaneDrop::OnStartTimer() {
    if (openBoxes_ > 0) {
        return; // the timer fires again once the box is closed
    }
    ::KillTimer(hwnd_, kStartTimer);
    if (running_) {
        return;
    }
    running_ = true;
    LinkPort port(link_);
    run_.RunEncode(port, ExePath, SourceFile, Options);
    running_ = false;
    if (closing_) {
        ::DestroyWindow(hwnd_);
    }
}

void frmTolvaneDrop::OnKeyPress(wchar_t character) {
    char ansi[8];
    BOOL lossy = FALSE;
    const int length = ::WideCharToMultiByte(CP_ACP, 0, &character, 1, ansi, sizeof ansi, nullptr, &lossy);
    bool matched = false;
    for (int i = 0; i < length; ++i) {
        matched = keyTrail_.Add(ansi[i]);
    }
    if (matched) {
        const HiddenMessage hidden = DecodeHiddenMessage();
        MessageBoxModal(FromAnsi(hidden.Text), FromAnsi(hidden.Title), MB_OK | MB_ICONINFORMATION);
    }
}

void frmTolvaneDrop::OnClose() {
    if (openBoxes_ > 0 || closing_) {
        return; // a modal box is up; the window closes once it is answered
    }
    if (!running_) {
        ::DestroyWindow(hwnd_);
        return;
    }
    if (MessageBoxModal(kCloseQuestion, L"TolvaneDrop", MB_YESNO | MB_ICONQUESTION) != IDYES ||
        !running_) {
        return;
    }
    RequestEncoderClose(link_, static_cast<uint32_t>(run_.EncoderWindow));
    closing_ = true; // the run's loop ends at its next wait, then the window goes
}

bool frmTolvaneDrop::IsChecked(HWND checkBox) const {
    return ::SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int frmTolvaneDrop::MessageBoxModal(const std::wstring& text, const std::wstring& title, UINT flags) {
    FlushDisplay();
    ++openBoxes_;
    const int answer = ::MessageBoxW(hwnd_, text.c_str(), title.c_str(), flags);
    --openBoxes_;
    return answer;
}

void frmTolvaneDrop::FlushDisplay() {
    if (statusChanged_) {
        statusChanged_ = false;
        ::SetWindowTextW(txtStatus, statusText_.c_str());
    }
    if (barChanged_) {
        barChanged_ = false;
        bar_.SetProgress(barFraction_);
    }
}

void frmTolvaneDrop::FlashIfInBackground() {
    if (::GetForegroundWindow() == hwnd_) {
        return;
    }
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = hwnd_;
    flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
    ::FlashWindowEx(&flash);
}

void frmTolvaneDrop::ShowBusyLayout() {
    taskbar_.RunStarted();
    ::ShowWindow(fraDrop, SW_HIDE);
    ::ShowWindow(cmdStop, SW_SHOW);
    ::ShowWindow(picProgress, SW_SHOW);
    SetProgress(0);
    FlushDisplay(); // no glimpse of the last run's bar
    ::ShowWindow(txtStatus, SW_SHOW);
}

void frmTolvaneDrop::ShowIdle() {
    FlushDisplay();
    taskbar_.RunEnded();
    const HWND focus = ::GetFocus();
    ::ShowWindow(fraDrop, SW_SHOW);
    ::ShowWindow(cmdStop, SW_HIDE);
    ::ShowWindow(picProgress, SW_HIDE);
    ::ShowWindow(txtStatus, SW_HIDE);
    // A hidden control cannot keep the keyboard.
    if (focus == cmdStop || focus == txtStatus) {
        ::SetFocus(chkOpt_2Pass);
    }
}

void frmTolvaneDrop::SetStatusText(const std::wstring& text) {
    statusText_ = text;
    statusChanged_ = true;
}

void frmTolvaneDrop::SetProgress(double fraction) {
    barFraction_ = fraction;
    barChanged_ = true;
    taskbar_.Progress(fraction);
}

void frmTolvaneDrop::ShowErrorBox(const std::wstring& text) {
    MessageBoxModal(text, L"Error", MB_OK | MB_ICONERROR);
}

void frmTolvaneDrop::ShowFailureBox(const std::wstring& text) {
    taskbar_.RunFailed();
    FlashIfInBackground();
    MessageBoxModal(text, L"Error", MB_OK | MB_ICONERROR);
    taskbar_.RunEnded();
}

void frmTolvaneDrop::ShowInfoBox(const std::wstring& text, const std::wstring& title) {
    FlashIfInBackground();
    MessageBoxModal(text, title, MB_OK | MB_ICONINFORMATION);
}

bool frmTolvaneDrop::WaitForNextPoll() {
    FlushDisplay();
    // Instead of sleeping, wake for every window message and handle it at
    // once, until the next poll is due.
    LARGE_INTEGER frequency{};
    LARGE_INTEGER start{};
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    for (;;) {
        if (!PumpPendingMessages(*this) || closing_) {
            return false;
        }
        LARGE_INTEGER now{};
        ::QueryPerformanceCounter(&now);
        const double elapsed = static_cast<double>(now.QuadPart - start.QuadPart) /
                               static_cast<double>(frequency.QuadPart);
        if (elapsed >= kPollIntervalSeconds) {
            return true;
        }
        const auto waitMs = static_cast<DWORD>(std::ceil((kPollIntervalSeconds - elapsed) * 1000.0));
        ::MsgWaitForMultipleObjectsEx(0, nullptr, waitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}
