#include "DragFiles.h"

#include "FileContent.h"
#include "TextConversion.h"
#include "WaitFor.h"
#include "WinePaths.h"

#include "win32/ScopedWin32.h"

#ifndef TOLVANE_E2E_PYTHON
#error "TOLVANE_E2E_PYTHON: the Unix path of a python3 with GTK 3 bindings"
#endif
#ifndef TOLVANE_E2E_DRAG_SCRIPT
#error "TOLVANE_E2E_DRAG_SCRIPT: the Unix path of drag_files.py"
#endif

namespace {

// Quoted by the rules Wine splits a command line by into the Unix program's
// argv: backslashes are doubled only before a quote or the closing quote.
std::wstring Quote(const std::string& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : Widen(argument)) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            if (c == L'"') {
                quoted.append(backslashes + 1, L'\\');
            }
            backslashes = 0;
        }
        quoted += c;
    }
    quoted.append(backslashes, L'\\');
    return quoted + L"\"";
}

// The helper's answer, once it has written one (through a rename: whole or not at all).
std::string ReadResult(const std::wstring& path) {
    std::string text = ReadWholeFile(path).value_or("");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

DragResult RunHelper(POINT target, const std::vector<std::string>& what,
                     const std::wstring& workFolder, DWORD hoverMs) {
    static int counter = 0;
    const std::wstring name = workFolder + L"\\drag-" + std::to_wstring(++counter);
    const std::wstring resultPath = name + L".result";
    const std::wstring logPath = name + L".log";
    DragResult result;

    const std::wstring python = WindowsPathOf(TOLVANE_E2E_PYTHON);
    const std::string unixResult = UnixPathOf(resultPath);
    const std::string unixLog = UnixPathOf(logPath);
    if (python.empty() || unixResult.empty() || unixLog.empty()) {
        result.Note = "Wine's path conversions are missing: not under Wine?";
        return result;
    }
    std::wstring commandLine = Quote(TOLVANE_E2E_PYTHON) + L" " + Quote(TOLVANE_E2E_DRAG_SCRIPT) +
                               L" --result " + Quote(unixResult) + L" --log " + Quote(unixLog) +
                               L" --to " + std::to_wstring(target.x) + L" " +
                               std::to_wstring(target.y) + L" --hover " + std::to_wstring(hoverMs);
    for (const std::string& word : what) {
        commandLine += L" " + Quote(word);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(python.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &info)) {
        result.Note =
            "cannot start " TOLVANE_E2E_PYTHON ", error " + std::to_string(::GetLastError());
        return result;
    }
    // For a Unix program Wine 8 reports success but fills the process
    // information with stray values: closing them would close handles of ours
    // (the standard output, once). Only handles that name the new process and
    // thread are taken, and closed.
    const AutoCloseHandle thread(
        ::GetThreadId(info.hThread) == info.dwThreadId && info.dwThreadId != 0 ? info.hThread
                                                                               : nullptr);
    const AutoCloseHandle process(
        ::GetProcessId(info.hProcess) == info.dwProcessId && info.dwProcessId != 0 ? info.hProcess
                                                                                   : nullptr);

    // The helper gives up by itself after 30 s and the hover, and says so.
    std::string answer;
    WaitUntil([&] { return !(answer = ReadResult(resultPath)).empty(); },
              2 * kGenerousWaitMs + hoverMs);
    if (answer.empty()) {
        result.Note = "no result from the drag helper; see " + Narrow(logPath);
        return result;
    }
    const std::size_t blank = answer.find(' ');
    const std::string word = answer.substr(0, blank);
    result.Note = blank == std::string::npos ? "" : answer.substr(blank + 1);
    if (word == "accepted") {
        result.Outcome = DragOutcome::Accepted;
    } else if (word == "refused") {
        result.Outcome = DragOutcome::Refused;
    } else if (word == "no-target") {
        result.Outcome = DragOutcome::NoTarget;
    } else {
        result.Outcome = DragOutcome::Error;
        result.Note = answer + " (log: " + Narrow(logPath) + ")";
    }
    return result;
}

} // namespace

namespace {

const char* OutcomeWord(DragOutcome outcome) {
    const char* words[] = {"accepted", "refused", "no-target", "error"};
    return words[static_cast<int>(outcome)];
}

} // namespace

std::ostream& operator<<(std::ostream& out, DragOutcome outcome) {
    return out << OutcomeWord(outcome);
}

std::string DragResult::Describe() const {
    return OutcomeWord(Outcome) + (Note.empty() ? std::string() : ": " + Note);
}

DragResult DragFilesTo(POINT target, const std::vector<std::wstring>& files,
                       const std::wstring& workFolder, DWORD hoverMs) {
    std::vector<std::string> paths;
    for (const std::wstring& file : files) {
        paths.push_back(UnixPathOf(file));
    }
    return RunHelper(target, paths, workFolder, hoverMs);
}

DragResult DragTextTo(POINT target, const std::string& text, const std::wstring& workFolder,
                      DWORD hoverMs) {
    return RunHelper(target, {"--text", text}, workFolder, hoverMs);
}
