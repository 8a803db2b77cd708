// What the TolvaneDrop window shows, read from another process as the demo
// runs (scripts/run.sh): every 100 ms it reads the status box's text
// (WM_GETTEXT), the bar's value (Active Accessibility, as a screen reader
// reads it) and the text of a box the tool shows, and prints a line for each
// change:
//   status: Pass 1/2 (45.5%) | Frame 683/1500 (29.97 FPS) | ...
//   progress: 23%
//   box "Done": Encode completed successfully!
// (the status box's lines joined with " | ", empty lines left out).
//
// usage: status_watcher [--timeout SECONDS]   until the first box: exit code 0
//                                            for "Done", 1 for another box
//        status_watcher --follow              until the window has gone
//        status_watcher --answer              presses OK on the tool's box
// Exit code 2 when no window of the tool is found, 3 when the time ran out,
// 4 when the window went before a box showed.

#include "DesktopDriver.h"
#include "TextConversion.h"
#include "WaitFor.h"
#include "WindowSearch.h"

#include "win32/ScopedWin32.h"

#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

constexpr DWORD kPollMs = 100;
constexpr DWORD kFindWindowMs = 60000;

enum ExitCode { kDone = 0, kOtherBox = 1, kNoWindow = 2, kTimedOut = 3, kWindowGone = 4 };

void PrintLine(const std::string& line) {
    // Written as it is, without a C runtime's buffer or CR LF, so that a pipe
    // to the script gets each line at once.
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                &written, nullptr);
}

void Complain(const std::string& what) {
    std::fprintf(stderr, "status_watcher: %s\n", what.c_str());
}

// The lines of a control's text joined with " | ", empty ones left out.
std::string OneLine(const std::wstring& text) {
    std::wstring joined;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        if (end > start) {
            joined += (joined.empty() ? L"" : L" | ") + text.substr(start, end - start);
        }
        start = end + 1;
    }
    return Narrow(joined);
}

struct ToolWindow {
    HWND Window = nullptr;
    DWORD ProcessId = 0;
    HWND Status = nullptr;
    HWND Bar = nullptr;
};

BOOL CALLBACK MatchTool(HWND window, LPARAM parameter) {
    constexpr wchar_t kTitleStart[] = L"TolvaneDrop v";
    if (::IsWindowVisible(window) && ClassOf(window) == L"TolvaneDropWindow" &&
        TextOf(window).rfind(kTitleStart, 0) == 0) {
        *reinterpret_cast<HWND*>(parameter) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK MatchControls(HWND child, LPARAM parameter) {
    auto* tool = reinterpret_cast<ToolWindow*>(parameter);
    const std::wstring kind = ClassOf(child);
    if (_wcsicmp(kind.c_str(), L"Edit") == 0) {
        tool->Status = child;
    } else if (kind == L"TolvaneDropProgressBar") {
        tool->Bar = child;
    }
    return TRUE;
}

ToolWindow FindTool() {
    ToolWindow tool;
    WaitUntil(
        [&] {
            ::EnumWindows(&MatchTool, reinterpret_cast<LPARAM>(&tool.Window));
            return tool.Window != nullptr;
        },
        kFindWindowMs);
    if (tool.Window != nullptr) {
        ::GetWindowThreadProcessId(tool.Window, &tool.ProcessId);
        ::EnumChildWindows(tool.Window, &MatchControls, reinterpret_cast<LPARAM>(&tool));
    }
    return tool;
}

// The bar's value as Active Accessibility gives it, e.g. "56%"; empty when
// it cannot be read. The object is kept from one poll to the next.
class BarValue {
  public:
    explicit BarValue(HWND bar) : bar_(bar) {}

    std::wstring Read() {
        if (!accessible_ && FAILED(::AccessibleObjectFromWindow(
                                bar_, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                reinterpret_cast<void**>(accessible_.out())))) {
            accessible_.reset();
            return L"";
        }
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR value = nullptr;
        if (FAILED(accessible_->get_accValue(self, &value))) {
            accessible_.reset();
            return L"";
        }
        std::wstring text = value != nullptr ? value : L"";
        ::SysFreeString(value);
        return text;
    }

  private:
    HWND bar_;
    ComPtr<IAccessible> accessible_;
};

int Watch(const ToolWindow& tool, bool follow, DWORD timeoutMs) {
    BarValue bar(tool.Bar);
    std::string status;
    std::wstring progress;
    HWND box = nullptr;
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (!::IsWindow(tool.Window)) {
            if (follow) {
                return kDone;
            }
            Complain("the TolvaneDrop window went before a box showed");
            return kWindowGone;
        }
        // What the window shows: a hidden status box or bar shows nothing.
        const std::string shownStatus =
            ::IsWindowVisible(tool.Status) ? OneLine(TextOf(tool.Status)) : "";
        if (shownStatus != status) {
            status = shownStatus;
            if (!status.empty()) {
                PrintLine("status: " + status);
            }
        }
        const std::wstring shownProgress = ::IsWindowVisible(tool.Bar) ? bar.Read() : L"";
        if (shownProgress != progress) {
            progress = shownProgress;
            if (!progress.empty()) {
                PrintLine("progress: " + Narrow(progress));
            }
        }
        const MessageBoxInfo shownBox = FindMessageBox(tool.ProcessId);
        if (shownBox.Window != box && !shownBox.Text.empty()) {
            box = shownBox.Window;
            PrintLine("box \"" + Narrow(shownBox.Title) + "\": " + OneLine(shownBox.Text));
            if (!follow) {
                return shownBox.Title == L"Done" ? kDone : kOtherBox;
            }
        } else if (!shownBox) {
            box = nullptr;
        }
        if (!follow && ::GetTickCount64() >= end) {
            Complain("no box showed within " + std::to_string(timeoutMs / 1000) + " s");
            return kTimedOut;
        }
        ::Sleep(kPollMs);
    }
}

int Answer(const ToolWindow& tool) {
    const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId, kSettleMs);
    if (!box) {
        Complain("the tool shows no box to answer");
        return kOtherBox;
    }
    if (!PressBoxButton(box, IDOK)) {
        Complain("the box \"" + Narrow(box.Title) + "\" did not close on OK");
        return kOtherBox;
    }
    return kDone;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    bool follow = false;
    bool answer = false;
    DWORD timeoutMs = 120000;
    for (int i = 1; i < argc; ++i) {
        const std::wstring option = argv[i];
        if (option == L"--follow") {
            follow = true;
        } else if (option == L"--answer") {
            answer = true;
        } else if (option == L"--timeout" && i + 1 < argc) {
            timeoutMs = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10)) * 1000;
        } else {
            std::fprintf(stderr,
                         "usage: status_watcher [--timeout SECONDS | --follow | --answer]\n");
            return kNoWindow;
        }
    }

    const ToolWindow tool = FindTool();
    if (tool.Window == nullptr || tool.Status == nullptr || tool.Bar == nullptr) {
        Complain(tool.Window == nullptr ? "no TolvaneDrop window appeared"
                                        : "the window's status box or bar was not found");
        return kNoWindow;
    }
    if (answer) {
        return Answer(tool);
    }
    // The bar's object comes through COM from the tool's process.
    const ScopedOleInitialize ole;
    return Watch(tool, follow, timeoutMs);
}
