#include "WinePaths.h"

#include <windows.h>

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
