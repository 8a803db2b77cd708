#include "drop_window/WindowText.h"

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

std::wstring BuildOptions(bool twoPass, bool overwrite) {
    std::wstring options = L"-x l ";
    if (twoPass) {
        options += L"-2 ";
    }
    if (overwrite) {
        options += L"-w ";
    }
    while (!options.empty() && options.back() == L' ') {
        options.pop_back();
    }
    return options;
}
