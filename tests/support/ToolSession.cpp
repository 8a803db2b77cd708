#include "ToolSession.h"

#include "WindowSearch.h"

#include "WaitFor.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>

#ifndef TOLVANE_E2E_TOOL_EXE
#error "TOLVANE_E2E_TOOL_EXE: the Windows path of TolvaneDrop.exe"
#endif
#ifndef TOLVANE_E2E_STAND_IN_EXE
#error "TOLVANE_E2E_STAND_IN_EXE: the Windows path of the stand-in encoder"
#endif

namespace {

constexpr wchar_t kMainWindowClass[] = L"TolvaneDropWindow";
constexpr wchar_t kProgressBarClass[] = L"TolvaneDropProgressBar";
constexpr wchar_t kRecordName[] = L"record.txt";
constexpr char kScriptMark[] = "#!stand-in\n";

std::wstring BuildPath(const char* path) {
    std::wstring wide = Widen(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}


BOOL CALLBACK CollectChild(HWND window, LPARAM parameter) {
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
    return TRUE;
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

bool ReadWholeFile(const std::wstring& path, std::string& content) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    content.clear();
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        content.append(buffer, got);
    }
    ::CloseHandle(file);
    return true;
}

std::wstring FreshFolder() {
    static int counter = 0;
    for (;;) {
        const std::wstring folder = L"Z:\\tmp\\tolvane-e2e-" +
                                    std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(++counter);
        if (::CreateDirectoryW(folder.c_str(), nullptr)) {
            return folder;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            return L"";
        }
    }
}

} // namespace

std::string Narrow(const std::wstring& text) {
    if (text.empty()) {
        return "";
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &narrow[0], size,
                          nullptr, nullptr);
    return narrow;
}

std::wstring Widen(const std::string& text) {
    if (text.empty()) {
        return L"";
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
    return wide;
}

// Wine's own conversions, exported by its kernel32; the results live on the
// process heap.
std::string UnixPathOf(const std::wstring& windowsPath) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr) {
        return "";
    }
    char* unixPath = convert(windowsPath.c_str());
    if (unixPath == nullptr) {
        return "";
    }
    std::string result = unixPath;
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    return result;
}

std::wstring WindowsPathOf(const std::string& unixPath) {
    using ToDos = wchar_t*(CDECL*)(const char*);
    const auto convert = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (convert == nullptr) {
        return L"";
    }
    wchar_t* dosPath = convert(unixPath.c_str());
    if (dosPath == nullptr) {
        return L"";
    }
    std::wstring result = dosPath;
    ::HeapFree(::GetProcessHeap(), 0, dosPath);
    return result;
}

ToolSession::ToolSession(Encoder encoder) {
    Start(encoder);
}

void ToolSession::Start(Encoder encoder) {
    folder_ = FreshFolder();
    if (folder_.empty()) {
        failure_ = "cannot make a folder under Z:\\tmp";
        return;
    }
    const std::wstring tool = folder_ + L"\\TolvaneDrop.exe";
    if (!::CopyFileW(BuildPath(TOLVANE_E2E_TOOL_EXE).c_str(), tool.c_str(), FALSE)) {
        failure_ = "cannot copy " TOLVANE_E2E_TOOL_EXE;
        return;
    }
    if (encoder == Encoder::StandIn && !InstallEncoder()) {
        failure_ = "cannot copy " TOLVANE_E2E_STAND_IN_EXE;
        return;
    }

    // Started from another folder: the tool must find its encoder beside
    // itself, not in the current folder.
    std::vector<wchar_t> environment = EnvironmentWithRecord(folder_ + L"\\" + kRecordName);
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
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
    processId_ = info.dwProcessId;
    threadId_ = info.dwThreadId;

    ::WaitForInputIdle(process_, kGenerousWaitMs);
    WaitUntil([&] {
        window_ = FindVisibleWindow(processId_, kMainWindowClass);
        return window_ != nullptr;
    });
    if (window_ == nullptr) {
        failure_ = "no visible window of class TolvaneDropWindow appeared";
        return;
    }

    std::vector<HWND> children;
    ::EnumChildWindows(window_, &CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        const std::wstring kind = ClassOf(child);
        const std::wstring text = TextOf(child);
        if (_wcsicmp(kind.c_str(), L"Button") == 0) {
            if (text == L"2-Pass encoding") {
                controls_.TwoPass = child;
            } else if (text == L"Overwrite destination file") {
                controls_.Overwrite = child;
            } else if (text == L"Drop .avs source file here:") {
                controls_.Drop = child;
            } else if (text == L"Stop") {
                controls_.Stop = child;
            }
        } else if (_wcsicmp(kind.c_str(), L"Edit") == 0) {
            controls_.Status = child;
        } else if (kind == kProgressBarClass) {
            controls_.Progress = child;
        }
    }
    const std::pair<HWND, const char*> required[] = {
        {controls_.TwoPass, "chkOpt_2Pass"}, {controls_.Overwrite, "chkOpt_Overwrite"},
        {controls_.Drop, "fraDrop"},         {controls_.Stop, "cmdStop"},
        {controls_.Status, "txtStatus"},     {controls_.Progress, "picProgress"}};
    for (const auto& control : required) {
        if (control.first == nullptr) {
            failure_ += std::string(failure_.empty() ? "" : ", ") + control.second;
        }
    }
    if (!failure_.empty()) {
        failure_ = "controls not found: " + failure_;
    }
}

bool ToolSession::InstallEncoder() const {
    return ::CopyFileW(BuildPath(TOLVANE_E2E_STAND_IN_EXE).c_str(),
                       (folder_ + L"\\tolvane.exe").c_str(), FALSE) != FALSE;
}

ToolSession::~ToolSession() {
    EndLeftovers();
    if (process_ != nullptr) {
        ::CloseHandle(process_);
    }
    RemoveFolder();
}

std::wstring ToolSession::WriteFile(const std::wstring& name, const std::string& content) const {
    const std::wstring path = folder_ + L"\\" + name;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        ::CloseHandle(file);
    }
    return path;
}

std::wstring ToolSession::WriteScript(const std::wstring& name, const std::string& lines) const {
    return WriteFile(name, kScriptMark + lines);
}

std::optional<std::string> ToolSession::RecordedCommandLine() const {
    std::string content;
    if (!ReadWholeFile(folder_ + L"\\" + kRecordName, content)) {
        return std::nullopt;
    }
    return content;
}

void ToolSession::ForgetRecord() const {
    ::DeleteFileW((folder_ + L"\\" + kRecordName).c_str());
}

bool ToolSession::WaitForRecord(std::string& commandLine) const {
    // The stand-in writes its record in one piece, right after it starts.
    return WaitUntil([&] {
        const std::optional<std::string> record = RecordedCommandLine();
        if (!record || record->empty()) {
            return false;
        }
        commandLine = *record;
        return true;
    });
}

std::wstring ToolSession::StatusText() const {
    // Long texts fit too: the status box holds a few short lines.
    wchar_t text[1024] = {};
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(controls_.Status, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text),
                          SMTO_NORMAL, kGenerousWaitMs, &ignored);
    return text;
}

std::string ToolSession::VisibleControls() const {
    const std::pair<HWND, const char*> order[] = {
        {controls_.TwoPass, "chkOpt_2Pass"}, {controls_.Overwrite, "chkOpt_Overwrite"},
        {controls_.Drop, "fraDrop"},         {controls_.Stop, "cmdStop"},
        {controls_.Status, "txtStatus"},     {controls_.Progress, "picProgress"}};
    std::string names;
    for (const auto& control : order) {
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

bool ToolSession::WaitForExit(DWORD& exitCode) const {
    if (::WaitForSingleObject(process_, kGenerousWaitMs) != WAIT_OBJECT_0) {
        return false;
    }
    return ::GetExitCodeProcess(process_, &exitCode) != FALSE;
}

bool ToolSession::HasExited() const {
    return ::WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
}

std::vector<DWORD> ToolSession::RunningEncoders() const {
    std::vector<DWORD> found;
    if (folder_.empty()) {
        return found;
    }
    const std::wstring prefix = Lower(folder_ + L"\\");
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return found;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == processId_ || entry.th32ProcessID == ::GetCurrentProcessId()) {
            continue;
        }
        HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                       entry.th32ProcessID);
        if (process == nullptr) {
            continue;
        }
        wchar_t image[MAX_PATH * 2] = {};
        DWORD size = MAX_PATH * 2;
        if (::QueryFullProcessImageNameW(process, 0, image, &size) &&
            Lower(image).compare(0, prefix.size(), prefix) == 0 &&
            ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            found.push_back(entry.th32ProcessID);
        }
        ::CloseHandle(process);
    }
    ::CloseHandle(snapshot);
    return found;
}

void ToolSession::EndLeftovers() const {
    if (process_ != nullptr && !HasExited()) {
        ::TerminateProcess(process_, 99);
        ::WaitForSingleObject(process_, kGenerousWaitMs);
    }
    for (DWORD id : RunningEncoders()) {
        HANDLE encoder = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        if (encoder != nullptr) {
            ::TerminateProcess(encoder, 99);
            ::WaitForSingleObject(encoder, kGenerousWaitMs);
            ::CloseHandle(encoder);
        }
    }
}

void ToolSession::RemoveFolder() const {
    if (folder_.empty()) {
        return;
    }
    wchar_t keep[8] = {};
    if (::GetEnvironmentVariableW(L"TOLVANE_E2E_KEEP", keep, 8) > 0) {
        return; // left for a look after a failure
    }
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                ::DeleteFileW((folder_ + L"\\" + found.cFileName).c_str());
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(folder_.c_str());
}
