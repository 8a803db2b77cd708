// A change of the user's regional format while an encode runs, made as the
// Control Panel makes it: the decimal separator written to the user's
// settings, then WM_SETTINGCHANGE "intl" broadcast to every window from
// another thread, while the run waits between its polls. The window asks its
// separator of the seam it is given; here that reads the user's settings,
// where Windows' own answer comes from, because a running Wine process goes
// on answering the separator it read at its start.

#include "drop_window/core/Layout.h"
#include "drop_window/frmTolvaneDrop.h"
#include "encoder_link/core/EncoderPort.h"
#include "win32/ScopedWin32.h"

#include "OneFileData.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <ole2.h>
#include <windows.h>

#include <atomic>
#include <cwchar>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr wchar_t kInternational[] = L"Control Panel\\International";
constexpr wchar_t kDecimal[] = L"sDecimal";

std::wstring UserDecimalSeparator() {
    wchar_t separator[8] = L"";
    DWORD size = sizeof separator;
    if (::RegGetValueW(HKEY_CURRENT_USER, kInternational, kDecimal, RRF_RT_REG_SZ, nullptr,
                       separator, &size) != ERROR_SUCCESS) {
        return L"?";
    }
    return separator;
}

bool WriteUserDecimalSeparator(const std::wstring& separator) {
    const DWORD bytes = static_cast<DWORD>((separator.size() + 1) * sizeof(wchar_t));
    return ::RegSetKeyValueW(HKEY_CURRENT_USER, kInternational, kDecimal, REG_SZ, separator.c_str(),
                             bytes) == ERROR_SUCCESS;
}

// Returns once every top-level window has handled it.
bool AnnounceRegionalFormatChange() {
    DWORD_PTR ignored = 0;
    return ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                                 reinterpret_cast<LPARAM>(L"intl"), SMTO_ABORTIFHUNG,
                                 kGenerousWaitMs, &ignored) != 0;
}

// The user's separator as it was comes back at the end.
class SavedDecimalSeparator {
  public:
    SavedDecimalSeparator() : before_(UserDecimalSeparator()) {}
    ~SavedDecimalSeparator() {
        if (before_ != L"?") {
            WriteUserDecimalSeparator(before_);
        } else {
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kInternational, kDecimal);
        }
    }
    SavedDecimalSeparator(const SavedDecimalSeparator&) = delete;
    SavedDecimalSeparator& operator=(const SavedDecimalSeparator&) = delete;

  private:
    std::wstring before_;
};

// An encoder whose reads the test writes as they come: `Read` gives each
// read's lines, or false once the encoder has exited.
struct PacedPort : EncoderPort {
    std::function<bool(std::vector<std::wstring>&)> Read;
    std::wstring Source;

    void StartEncoder(const std::wstring&, const std::wstring& sourcePath,
                      const std::wstring&) override {
        Source = sourcePath;
    }
    bool ReadLines(std::vector<std::wstring_view>& lines) override {
        read_.clear();
        const bool more = Read(read_);
        lines.assign(read_.begin(), read_.end());
        return more;
    }
    bool RequestEncoderClose(uint32_t) noexcept override { return false; }
    void CloseEncoder() noexcept override {}

  private:
    std::vector<std::wstring> read_; // the lines of the last read, which the views show
};

// A drag that is let go as soon as it starts, over the point the cursor is at.
class DropAtOnce : public IDropSource {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
            *object = static_cast<IDropSource*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; } // lives on the test's stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override { return DRAGDROP_S_DROP; }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

BOOL CALLBACK FindShownBox(HWND window, LPARAM found) {
    wchar_t name[16] = L"";
    ::GetClassNameW(window, name, 16);
    if (std::wcscmp(name, L"#32770") != 0 || !::IsWindowVisible(window)) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The text of a message box that `thread` shows, closed with OK, once it
// shows one; empty if none comes before `over` holds.
std::wstring CloseBoxOf(DWORD thread, const std::atomic<bool>& over) {
    for (;;) {
        HWND box = nullptr;
        ::EnumThreadWindows(thread, FindShownBox, reinterpret_cast<LPARAM>(&box));
        if (box != nullptr) {
            wchar_t text[512] = L"";
            ::GetDlgItemTextW(box, 0xFFFF, text, 512); // the box's static text
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            return text;
        }
        if (over) {
            return L"";
        }
        ::Sleep(15);
    }
}

HWND ControlOf(HWND window, Control control) {
    HWND child = ::GetWindow(window, GW_CHILD);
    for (int i = 0; i < static_cast<int>(control) && child != nullptr; ++i) {
        child = ::GetWindow(child, GW_HWNDNEXT);
    }
    return child;
}

std::wstring TextOf(HWND control) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(control, &text[0], static_cast<int>(text.size()))));
    return text;
}

TEST(RegionalFormat, TheNextStatusFollowsANewDecimalSeparator) {
    const ScopedOleInitialize ole;
    ASSERT_TRUE(ole.Succeeded());
    const SavedDecimalSeparator saved;
    ASSERT_TRUE(WriteUserDecimalSeparator(L"."));

    PacedPort encoder;
    frmTolvaneDrop form(encoder, UserDecimalSeparator);
    ASSERT_TRUE(form.Create(::GetModuleHandleW(nullptr), SW_SHOWNORMAL));
    form.AcceptDrops();
    const HWND status = ControlOf(form.Handle(), Control::Status);

    // The encoder writes its numbers as its own regional format says: with a
    // point first, with a comma once the change has been announced.
    std::thread announcer;
    std::atomic<bool> announced{false};
    std::atomic<bool> over{false};
    std::atomic<bool> boxClosed{false};
    bool announcedWell = false;
    std::wstring box; // the box that ended the run
    const DWORD windowThread = ::GetCurrentThreadId();
    std::vector<std::wstring> shown;
    int read = 0;
    encoder.Read = [&](std::vector<std::wstring>& lines) {
        switch (read++) {
        case 0:
            lines = {L"VERSION 1 0 :1", L"ENC_START 1 4", L"PASS_START",
                     L"PROGRESS 1 1536.5 29.97 1000"};
            return true;
        case 1:
            shown.push_back(TextOf(status));
            announcer = std::thread([&] {
                announcedWell = WriteUserDecimalSeparator(L",") && AnnounceRegionalFormatChange();
                announced = true;
                box = CloseBoxOf(windowThread, over);
                boxClosed = !box.empty();
            });
            return true;
        default:
            break;
        }
        if (!announced) {
            // The broadcast reaches the window while the run waits for its next poll.
            return read < 1000;
        }
        if (shown.size() == 1) {
            lines = {L"PROGRESS 2 1536,5 29,97 1000"};
            shown.push_back(L"");
            return true;
        }
        if (shown.back().empty()) {
            shown.back() = TextOf(status);
            lines = {L"ENC_END"};
            return true;
        }
        return false;
    };

    // Dropped with OLE's own drag loop over the frame's middle.
    RECT frame{};
    ::GetWindowRect(ControlOf(form.Handle(), Control::Drop), &frame);
    ASSERT_TRUE(::SetCursorPos((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
    OneFileData data(L"Z:\\tmp\\clip.avs");
    DropAtOnce source;
    DWORD effect = DROPEFFECT_NONE;
    ASSERT_EQ(::DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));

    // The run starts from the window's timer and runs in this pump.
    const bool ended = WaitUntil([&] {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        return boxClosed.load(); // the Done box after the last status, or an error box
    });
    over = true;
    if (announcer.joinable()) {
        announcer.join();
    }
    ASSERT_TRUE(ended) << "reads: " << read;
    EXPECT_TRUE(announcedWell);
    EXPECT_EQ(box, L"Encode completed successfully!");
    EXPECT_EQ(encoder.Source, L"Z:\\tmp\\clip.avs");
    EXPECT_EQ(shown[0],
              L"\r\nPass 1/1 (25%)\r\nFrame 1/4 (29.97 FPS)\r\nSize: 1.5 KB\r\nETA 0:00:01");
    // Read with the new separator and shown with it; a number it could not
    // read would have ended the run with an error box instead.
    EXPECT_EQ(shown[1],
              L"\r\nPass 1/1 (50%)\r\nFrame 2/4 (29,97 FPS)\r\nSize: 1,5 KB\r\nETA 0:00:01");
}

} // namespace
