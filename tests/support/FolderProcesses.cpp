#include "FolderProcesses.h"

#include "WaitFor.h"

#include "win32/ScopedWin32.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>

namespace {

std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

} // namespace

std::vector<DWORD> ProcessesRunningFrom(const std::wstring& folder, DWORD except) {
    std::vector<DWORD> found;
    if (folder.empty()) {
        return found;
    }
    const std::wstring prefix = Lower(folder + L"\\");
    const AutoCloseHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return found;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == except || entry.th32ProcessID == ::GetCurrentProcessId()) {
            continue;
        }
        const AutoCloseHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                                                    FALSE, entry.th32ProcessID));
        if (!process) {
            continue;
        }
        wchar_t image[MAX_PATH * 2] = {};
        DWORD size = MAX_PATH * 2;
        if (::QueryFullProcessImageNameW(process.get(), 0, image, &size) &&
            Lower(image).compare(0, prefix.size(), prefix) == 0 &&
            ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
            found.push_back(entry.th32ProcessID);
        }
    }
    return found;
}

void EndProcesses(const std::vector<DWORD>& processIds) {
    for (DWORD id : processIds) {
        const AutoCloseHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
        if (process) {
            ::TerminateProcess(process.get(), 99);
            ::WaitForSingleObject(process.get(), kGenerousWaitMs);
        }
    }
}
