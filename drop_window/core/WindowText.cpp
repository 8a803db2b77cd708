#include "drop_window/core/WindowText.h"

#include "text/NumberWriters.h"

std::wstring VersionText(int major, int minor, int revision) {
    return L"v" + IntegerText(major) + L"." + IntegerText(minor) + L"." + IntegerText(revision);
}

std::wstring FolderOfPath(const std::wstring& modulePath) {
    const std::size_t slash = modulePath.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return L"";
    }
    std::wstring folder = modulePath.substr(0, slash);
    if (folder.size() == 2 && folder[1] == L':') {
        folder += L'\\';
    }
    return folder;
}

std::wstring EncoderPathFor(const std::wstring& folder) {
    if (!folder.empty() && folder.back() == L'\\') {
        return folder + L"tolvane.exe";
    }
    return folder + L"\\tolvane.exe";
}

const wchar_t kShutdownBlockReason[] = L"An encode is running.";

std::wstring KeepAwakeReason(const std::wstring& sourcePath) {
    const std::size_t slash = sourcePath.find_last_of(L"\\/");
    return L"TolvaneDrop is encoding " +
           (slash == std::wstring::npos ? sourcePath : sourcePath.substr(slash + 1));
}

std::wstring ExitCodeText(uint32_t exitCode) {
    if (exitCode < 0x80000000u) {
        return IntegerText(exitCode);
    }
    return L"0x" + HexText(exitCode, 8);
}

std::wstring UnfinishedEncodeText(uint32_t exitCode) {
    return L"Tolvane exited before reporting the end of the encode (exit code " +
           ExitCodeText(exitCode) + L").";
}
