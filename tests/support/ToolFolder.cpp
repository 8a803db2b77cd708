#include "ToolFolder.h"

#include "FileContent.h"
#include "ScopedTestOwners.h"
#include "TextConversion.h"
#include "WaitFor.h"

#include "win32/ScopedWin32.h"

#include <windows.h>

#include <algorithm>

#ifndef TOLVANE_E2E_TOOL_EXE
#error "TOLVANE_E2E_TOOL_EXE: the Windows path of TolvaneDrop.exe"
#endif
#ifndef TOLVANE_E2E_STAND_IN_32_EXE
#error "TOLVANE_E2E_STAND_IN_32_EXE: the Windows path of the 32-bit stand-in encoder, or empty"
#endif
#ifndef TOLVANE_E2E_STAND_IN_64_EXE
#error "TOLVANE_E2E_STAND_IN_64_EXE: the Windows path of its 64-bit build, or empty"
#endif

namespace {

constexpr char kScriptMark[] = "#!stand-in\n";

// The build's paths, with the slashes CMake gives them.
std::wstring BuildPath(const char* path) {
    std::wstring wide = Widen(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

std::wstring FreshFolder(const std::wstring& prefix) {
    static int counter = 0;
    for (;;) {
        const std::wstring folder = L"Z:\\tmp\\" + prefix + L"-" +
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

std::wstring BuiltToolPath() {
    return BuildPath(TOLVANE_E2E_TOOL_EXE);
}

std::wstring BuiltStandInPath(StandInBits bits) {
    return BuildPath(bits == StandInBits::x64 ? TOLVANE_E2E_STAND_IN_64_EXE
                                              : TOLVANE_E2E_STAND_IN_32_EXE);
}

ToolFolder::ToolFolder(const std::wstring& prefix) : path_(FreshFolder(prefix)) {}

ToolFolder::~ToolFolder() {
    if (path_.empty()) {
        return;
    }
    wchar_t keep[8] = {};
    if (::GetEnvironmentVariableW(L"TOLVANE_E2E_KEEP", keep, 8) > 0) {
        return; // left for a look after a failure
    }
    WIN32_FIND_DATAW found{};
    {
        const ScopedFindHandle search(::FindFirstFileW(PathOf(L"*").c_str(), &found));
        if (search) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    ::DeleteFileW(PathOf(found.cFileName).c_str());
                }
            } while (::FindNextFileW(search.get(), &found));
        }
    }
    ::RemoveDirectoryW(path_.c_str());
}

bool ToolFolder::CopyIn(const std::wstring& from, const std::wstring& name) const {
    return !path_.empty() && ::CopyFileW(from.c_str(), PathOf(name).c_str(), FALSE) != FALSE;
}

std::wstring ToolFolder::WriteFile(const std::wstring& name, const std::string& content) const {
    const std::wstring path = PathOf(name);
    WriteWholeFile(path, content);
    return path;
}

std::wstring ToolFolder::WriteScript(const std::wstring& name, const std::string& lines) const {
    return WriteFile(name, kScriptMark + lines);
}

std::optional<std::string> ToolFolder::RecordedCommandLine() const {
    return ReadWholeFile(RecordPath());
}

void ToolFolder::ForgetRecord() const {
    ::DeleteFileW(RecordPath().c_str());
}

bool ToolFolder::WaitForRecord(std::string& commandLine) const {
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
