// The floor of the tool's CPU in a steady encode: a window with nothing in it
// but a status box like the tool's (the same edit control and styles, font,
// size and place, in a window of the same size and style, with the same
// manifest) that shows the same status texts at the same moments. It runs the
// same encode as the tool: the core's run (EncodeRun, which makes the texts)
// with the encoder beside this program, polled every 120 ms, and at each poll
// the text set into the box once, if it changed, as the tool does. No bar, no
// taskbar button, no drop target, no boxes; the encoder's lines come from an
// anonymous pipe read only at the polls. What is left is what showing the
// texts costs.
//
//   status_floor.exe SOURCE [bar]   the encoder is tolvane.exe beside this
//                             program; a WM_APP to the window starts the run
//                             100 ms later, as a drop starts the tool's. With
//                             `bar`, a plain bar of the tool's bar's size and
//                             place too, two solid colours, of which each
//                             poll repaints the columns that moved, as the
//                             tool repaints its own: what is left between the
//                             tool and this floor is the fade and the rest
//                             of the tool
// At the end of the run the caption becomes "Floor done: N texts", N the
// number of texts set into the box; the benchmark waits for it without a
// message to this process (another process's caption is read from Wine's
// server).

#include "drop_window/PumpUntilPoll.h"
#include "drop_window/core/EncodeRun.h"
#include "drop_window/core/Layout.h"
#include "drop_window/core/RunLifecycle.h"
#include "encoder_link/core/CommandLine.h"
#include "encoder_link/core/EncodeError.h"
#include "progress_bar/core/Fade.h"
#include "win32/Dpi.h"
#include "win32/MessagePump.h"
#include "win32/ScopedWin32.h"
#include "win32/SystemQueries.h"
#include "win32/WindowHelpers.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The tool's window style, start delay and poll interval.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr UINT_PTR kStartTimer = 1;
constexpr UINT kStartDelayMs = 100;
constexpr double kPollIntervalSeconds = 0.120;
constexpr UINT kStartMessage = WM_APP;
constexpr wchar_t kClassName[] = L"StatusFloorWindow";
constexpr wchar_t kBarClassName[] = L"StatusFloorBar";

[[noreturn]] void LinkError(const wchar_t* what) {
    throw EncodeError{kEncoderLinkErrorNumber, what};
}

// The encoder on an anonymous pipe, read at the polls only: what has arrived,
// cut into its complete lines. The benchmark's lines are ASCII, widened byte
// by byte.
class PolledPipe final : public EncoderPort {
  public:
    void StartEncoder(const std::wstring& exePath, const std::wstring& sourcePath,
                      const std::wstring& options) override {
        CloseEncoder();
        text_.clear();
        consumed_ = 0;
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
            LinkError(L"No pipe.");
        }
        reader_.reset(readEnd);
        const AutoCloseHandle writer(writeEnd); // the encoder's copy is enough
        ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = writeEnd;
        std::wstring commandLine = EncoderCommandLine(sourcePath, options);
        PROCESS_INFORMATION started{};
        if (!::CreateProcessW(exePath.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                              CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started)) {
            LinkError(L"The encoder did not start.");
        }
        process_.reset(started.hProcess);
        const AutoCloseHandle thread(started.hThread);
    }

    bool ReadLines(std::vector<std::wstring_view>& lines) override {
        text_.erase(0, consumed_);
        consumed_ = 0;
        DWORD available = 0;
        // Fails once the encoder has gone and everything it wrote was read.
        if (!::PeekNamedPipe(reader_.get(), nullptr, 0, nullptr, &available, nullptr)) {
            return false;
        }
        lines.clear();
        if (available > 0) {
            bytes_.resize(available);
            DWORD got = 0;
            if (!::ReadFile(reader_.get(), &bytes_[0], available, &got, nullptr)) {
                return false;
            }
            text_.append(bytes_.begin(), bytes_.begin() + got);
        }
        for (std::size_t end = 0; (end = text_.find(L"\r\n", consumed_)) != std::wstring::npos;
             consumed_ = end + 2) {
            lines.emplace_back(text_.data() + consumed_, end - consumed_);
        }
        return true;
    }

    bool RequestEncoderClose(uint32_t) noexcept override { return false; }

    void CloseEncoder() noexcept override {
        reader_.reset();
        process_.reset();
    }

  private:
    AutoCloseHandle reader_;
    AutoCloseHandle process_;
    std::string bytes_;
    std::wstring text_;
    std::size_t consumed_ = 0; // text_ up to here was handed out as lines
};

class StatusFloor final : public RunWindow, public MessageFilter {
  public:
    StatusFloor(std::wstring source, bool withBar)
        : source_(std::move(source)), withBar_(withBar),
          run_(*this, pipe_, lifecycle_, DecimalSeparator()) {}

    bool Create(HINSTANCE instance, int showCommand) {
        RegisterWindowClass(instance, kClassName, &StatusFloor::WindowProc,
                            reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        window_ = ::CreateWindowExW(0, kClassName, L"Status floor", kWindowStyle, CW_USEDEFAULT,
                                    CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, this);
        if (window_ == nullptr) {
            return false;
        }
        status_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | ES_MULTILINE |
                                        ES_CENTER | ES_READONLY,
                                    0, 0, 0, 0, window_, nullptr, instance, nullptr);
        const int dpi = DpiForWindow(window_);
        font_.reset(CreateUiFont(L"Tahoma", FontHeightPixels(dpi)));
        SizeWindowForClient(window_, TwipsToPixels(kClientTwips.Width, dpi),
                            TwipsToPixels(kClientTwips.Height, dpi), dpi);
        const PixelRect place = ControlRect(Control::Status, dpi);
        ::SetWindowPos(status_, nullptr, place.Left, place.Top, place.Width, place.Height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(status_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
        if (withBar_) {
            RegisterWindowClass(instance, kBarClassName, &StatusFloor::BarProc);
            const PixelRect barPlace = ControlRect(Control::Progress, dpi);
            bar_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, kBarClassName, L"", WS_CHILD | WS_VISIBLE,
                                     barPlace.Left, barPlace.Top, barPlace.Width, barPlace.Height,
                                     window_, nullptr, instance, this);
        }
        CentreOnWorkArea(window_);
        ::ShowWindow(window_, showCommand);
        ::UpdateWindow(window_);
        return true;
    }

    // RunWindow: only the status text shows, drawn at once as the tool's is.
    void ShowBusyLayout() override { pollTimer_.Restart(); }
    void ShowIdle() override {}
    void SetStatusText(const std::wstring& text) override {
        if (text != text_) {
            text_ = text;
            ::SetWindowTextW(status_, text_.c_str());
            ++texts_;
        }
    }
    void SetProgress(double fraction) override {
        if (bar_ == nullptr) {
            return;
        }
        RECT client{};
        ::GetClientRect(bar_, &client);
        const int32_t done = DoneColumns(client.right, fraction);
        if (done != barDone_) {
            const RECT moved{std::min(done, barDone_), 0, std::max(done, barDone_), client.bottom};
            barDone_ = done;
            ::InvalidateRect(bar_, &moved, FALSE);
            ::UpdateWindow(bar_);
        }
    }
    void ShowError(const wchar_t*) override { failed_ = true; }
    void ShowRunFailure(const wchar_t*) override { failed_ = true; }
    void ShowInfoBox(const wchar_t*, const wchar_t*) override {}
    bool AskYesNo(const wchar_t*) override { return false; }
    void ArmStartTimer() override { ::SetTimer(window_, kStartTimer, kStartDelayMs, nullptr); }
    void CancelStartTimer() override { ::KillTimer(window_, kStartTimer); }
    void DestroyWindow() override { ::DestroyWindow(window_); }

    WaitOutcome WaitForNextPoll(void* outputEvent) override {
        return PumpUntilPoll(
            pollTimer_, *this, [this] { return gone_; }, outputEvent);
    }

    bool PreTranslate(MSG&) override { return false; }

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<StatusFloor*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        return self != nullptr ? self->OnMessage(window, message, wParam, lParam)
                               : ::DefWindowProcW(window, message, wParam, lParam);
    }

    static LRESULT CALLBACK BarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(bar, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<StatusFloor*>(::GetWindowLongPtrW(bar, GWLP_USERDATA));
        if (message == WM_ERASEBKGND) {
            return 1;
        }
        if (message == WM_PAINT && self != nullptr) {
            PAINTSTRUCT paint{};
            const HDC dc = ::BeginPaint(bar, &paint);
            RECT client{};
            ::GetClientRect(bar, &client);
            RECT done = client;
            done.right = self->barDone_;
            RECT remaining = client;
            remaining.left = self->barDone_;
            ::FillRect(dc, &done, self->doneBrush_.get());
            ::FillRect(dc, &remaining, self->remainingBrush_.get());
            ::EndPaint(bar, &paint);
            return 0;
        }
        return ::DefWindowProcW(bar, message, wParam, lParam);
    }

    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        case kStartMessage: {
            const std::wstring folder = ModulePath().substr(0, ModulePath().rfind(L'\\') + 1);
            run_.SetExePath(folder + L"tolvane.exe");
            run_.Drop({source_}, false, false);
            return 0;
        }
        case WM_TIMER:
            if (wParam == kStartTimer) {
                run_.Carry(lifecycle_.StartTimerFired());
                ReportEnd();
                return 0;
            }
            break;
        case WM_CTLCOLORSTATIC:
            // The tool's read-only status box keeps the white of a text box.
            if (reinterpret_cast<HWND>(lParam) == status_) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
                ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
                return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
            }
            break;
        case WM_DESTROY:
            gone_ = true;
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    // The run is over: the benchmark reads the caption.
    void ReportEnd() {
        if (!gone_) {
            const std::wstring caption =
                failed_ ? L"Floor failed" : L"Floor done: " + std::to_wstring(texts_) + L" texts";
            ::SetWindowTextW(window_, caption.c_str());
        }
    }

    std::wstring source_;
    bool withBar_ = false;
    HWND bar_ = nullptr;
    int32_t barDone_ = 0; // columns shown as done
    ScopedOwner<GdiObjectTraits<HBRUSH>> doneBrush_{::CreateSolidBrush(RGB(0, 120, 180))};
    ScopedOwner<GdiObjectTraits<HBRUSH>> remainingBrush_{::CreateSolidBrush(RGB(200, 200, 210))};
    PolledPipe pipe_;
    RunLifecycle lifecycle_;
    EncodeRun run_;
    HWND window_ = nullptr;
    HWND status_ = nullptr;
    ScopedFont font_;
    std::wstring text_;
    int texts_ = 0;
    bool failed_ = false;
    bool gone_ = false;
    PollTimer pollTimer_{kPollIntervalSeconds};
};

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    if (__argc < 2) {
        return 2;
    }
    StatusFloor floor(__wargv[1], __argc > 2 && std::wstring(__wargv[2]) == L"bar");
    if (!floor.Create(instance, showCommand)) {
        return 1;
    }
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
