#include "drop_window/core/WindowText.h"

std::wstring VersionText(int major, int minor, int revision) {
    return L"v" + std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." +
           std::to_wstring(revision);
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
