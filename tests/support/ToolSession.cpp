#include "ToolSession.h"

#include "FolderProcesses.h"
#include "TextConversion.h"
#include "WaitFor.h"
#include "WindowSearch.h"

#include <cwchar>
#include <utility>

namespace {

constexpr wchar_t kMainWindowClass[] = L"TolvaneDropWindow";
constexpr wchar_t kProgressBarClass[] = L"TolvaneDropProgressBar";

// The controls with their names in the form, in tab order.
std::vector<std::pair<HWND, const char*>> NamedControls(const ToolControls& controls) {
    return {{controls.TwoPass, "chkOpt_2Pass"}, {controls.Overwrite, "chkOpt_Overwrite"},
            {controls.Drop, "fraDrop"},         {controls.Stop, "cmdStop"},
            {controls.Status, "txtStatus"},     {controls.Progress, "picProgress"}};
}

BOOL CALLBACK CollectChild(HWND window, LPARAM parameter) {
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
    return TRUE;
}

// The window's controls, told apart by their classes and captions.
ToolControls FindControls(HWND window) {
    ToolControls controls;
    std::vector<HWND> children;
    ::EnumChildWindows(window, &CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        const std::wstring kind = ClassOf(child);
        const std::wstring text = TextOf(child);
        if (_wcsicmp(kind.c_str(), L"Button") == 0) {
            if (text == L"2-Pass encoding") {
                controls.TwoPass = child;
            } else if (text == L"Overwrite destination file") {
                controls.Overwrite = child;
            } else if (text == L"Drop .avs source file here:") {
                controls.Drop = child;
            } else if (text == L"Stop") {
                controls.Stop = child;
            }
        } else if (_wcsicmp(kind.c_str(), L"Edit") == 0) {
            controls.Status = child;
        } else if (kind == kProgressBarClass) {
            controls.Progress = child;
        }
    }
    return controls;
}

// The environment of this process with STAND_IN_RECORD set to `record`.
std::vector<wchar_t> EnvironmentWithRecord(const std::wstring& record) {
    std::vector<wchar_t> block;
    wchar_t* strings = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
        if (_wcsnicmp(entry, L"STAND_IN_RECORD=", 16) != 0) {
            block.insert(block.end(), entry, entry + wcslen(entry) + 1);
        }
    }
    ::FreeEnvironmentStringsW(strings);
    const std::wstring ours = L"STAND_IN_RECORD=" + record;
    block.insert(block.end(), ours.begin(), ours.end());
    block.push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

} // namespace

ToolSession::ToolSession(Encoder encoder, const std::vector<FileBesideTool>& besideTool) {
    Start(encoder, besideTool);
}

ToolSession::~ToolSession() {
    EndLeftovers();
}

void ToolSession::Start(Encoder encoder, const std::vector<FileBesideTool>& besideTool) {
    if (folder_.Path().empty()) {
        failure_ = "cannot make a folder under Z:\\tmp";
        return;
    }
    if (!folder_.InstallTool()) {
        failure_ = "cannot copy " + Narrow(BuiltToolPath());
        return;
    }
    if (encoder != Encoder::Missing) {
        const StandInBits bits = encoder == Encoder::StandIn32   ? StandInBits::x86
                                 : encoder == Encoder::StandIn64 ? StandInBits::x64
                                                                 : SystemStandIn();
        if (!folder_.InstallEncoder(bits)) {
            failure_ = "cannot copy the " + std::string(NameOf(bits)) + " stand-in " +
                       Narrow(BuiltStandInPath(bits));
            return;
        }
    }

    for (const FileBesideTool& file : besideTool) {
        if (!folder_.CopyIn(file.From, file.Name)) {
            failure_ = "cannot copy " + Narrow(file.From);
            return;
        }
    }

    // Started from another folder: the tool must find its encoder beside
    // itself, not in the current folder.
    const std::wstring tool = folder_.PathOf(L"TolvaneDrop.exe");
    std::vector<wchar_t> environment = EnvironmentWithRecord(folder_.RecordPath());
    std::wstring commandLine = L"\"" + tool + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(tool.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                          CREATE_UNICODE_ENVIRONMENT, environment.data(), L"Z:\\tmp", &startup,
                          &info)) {
        failure_ = "cannot start TolvaneDrop.exe, error " + std::to_string(::GetLastError());
        return;
    }
    const AutoCloseHandle thread(info.hThread);
    process_.reset(info.hProcess);
    processId_ = info.dwProcessId;
    threadId_ = info.dwThreadId;

    ::WaitForInputIdle(process_.get(), kGenerousWaitMs);
    WaitUntil([&] {
        window_ = FindVisibleWindow(processId_, kMainWindowClass);
        return window_ != nullptr;
    });
    if (window_ == nullptr) {
        failure_ = "no visible window of class TolvaneDropWindow appeared";
        return;
    }

    controls_ = FindControls(window_);
    std::string missing;
    for (const auto& control : NamedControls(controls_)) {
        if (control.first == nullptr) {
            missing += std::string(missing.empty() ? "" : ", ") + control.second;
        }
    }
    if (!missing.empty()) {
        failure_ = "controls not found: " + missing;
    }
}

std::wstring ToolSession::StatusText() const {
    // Long texts fit too: the status box holds a few short lines.
    return TextOf(controls_.Status);
}

std::string ToolSession::VisibleControls() const {
    std::string names;
    for (const auto& control : NamedControls(controls_)) {
        if (::IsWindowVisible(control.first)) {
            names += std::string(names.empty() ? "" : " ") + control.second;
        }
    }
    return names;
}

bool ToolSession::IsIdle() const {
    return VisibleControls() == "chkOpt_2Pass chkOpt_Overwrite fraDrop";
}

bool ToolSession::IsBusy() const {
    return VisibleControls() == "chkOpt_2Pass chkOpt_Overwrite cmdStop txtStatus picProgress";
}

bool ToolSession::WaitForIdle() const {
    return WaitUntil([&] { return IsIdle(); });
}

bool ToolSession::WaitForBusy() const {
    return WaitUntil([&] { return IsBusy(); });
}

bool ToolSession::IsChecked(HWND checkBox) const {
    DWORD_PTR state = 0;
    ::SendMessageTimeoutW(checkBox, BM_GETCHECK, 0, 0, SMTO_NORMAL, kGenerousWaitMs, &state);
    return state == BST_CHECKED;
}

HWND ToolSession::FocusedControl() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(threadId_, &info)) {
        return nullptr;
    }
    return info.hwndFocus;
}

POINT ToolSession::DropPoint() const {
    RECT frame{};
    ::GetWindowRect(controls_.Drop, &frame);
    return {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
}

bool ToolSession::Responds() const {
    // Twice: a message box that the first message's turn led to is up by the second.
    for (int i = 0; i < 2; ++i) {
        DWORD_PTR ignored = 0;
        if (::SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, kGenerousWaitMs, &ignored) ==
            0) {
            return false;
        }
    }
    return true;
}

LRESULT ToolSession::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window_, message, wParam, lParam, SMTO_NORMAL, kGenerousWaitMs, &result);
    return static_cast<LRESULT>(result);
}

bool ToolSession::WaitForExit(DWORD& exitCode) const {
    if (::WaitForSingleObject(process_.get(), kGenerousWaitMs) != WAIT_OBJECT_0) {
        return false;
    }
    return ::GetExitCodeProcess(process_.get(), &exitCode) != FALSE;
}

bool ToolSession::HasExited() const {
    return ::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0;
}

std::vector<DWORD> ToolSession::RunningEncoders() const {
    return ProcessesRunningFrom(folder_.Path(), processId_);
}

void ToolSession::EndLeftovers() const {
    if (process_ && !HasExited()) {
        ::TerminateProcess(process_.get(), 99);
        ::WaitForSingleObject(process_.get(), kGenerousWaitMs);
    }
    EndProcesses(RunningEncoders());
}
