#include "win32/OleLibrary.h"

#include "win32/SystemLibrary.h"

namespace {

// Each library, loaded at the first call that needs it and never freed: COM
// keeps pointers into it for the life of the process. Only the user-interface
// thread calls, so no lock.
HMODULE ole32 = nullptr;
HMODULE oleAut32 = nullptr;

template <typename Function>
Function FunctionOf(HMODULE& library, const wchar_t* fileName, const char* name) noexcept {
    if (library == nullptr) {
        library = LoadSystemLibrary(fileName).release();
    }
    return LibraryFunction<Function>(library, name);
}

template <typename Function> Function Ole32Function(const char* name) noexcept {
    return FunctionOf<Function>(ole32, L"ole32.dll", name);
}

} // namespace

namespace Ole {

HRESULT Initialize() noexcept {
    const auto initialize = Ole32Function<HRESULT(WINAPI*)(LPVOID)>("OleInitialize");
    return initialize != nullptr ? initialize(nullptr) : E_FAIL;
}

void Uninitialize() noexcept {
    const auto uninitialize = Ole32Function<void(WINAPI*)()>("OleUninitialize");
    if (uninitialize != nullptr) {
        uninitialize();
    }
}

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) noexcept {
    const auto registerDragDrop =
        Ole32Function<HRESULT(WINAPI*)(HWND, IDropTarget*)>("RegisterDragDrop");
    return registerDragDrop != nullptr ? registerDragDrop(window, target) : E_FAIL;
}

HRESULT RevokeDragDrop(HWND window) noexcept {
    const auto revokeDragDrop = Ole32Function<HRESULT(WINAPI*)(HWND)>("RevokeDragDrop");
    return revokeDragDrop != nullptr ? revokeDragDrop(window) : E_FAIL;
}

void ReleaseStgMedium(STGMEDIUM* medium) noexcept {
    const auto releaseStgMedium = Ole32Function<void(WINAPI*)(STGMEDIUM*)>("ReleaseStgMedium");
    if (releaseStgMedium != nullptr) {
        releaseStgMedium(medium);
    }
}

HRESULT CreateInstance(REFCLSID type, DWORD context, REFIID interfaceId, void** object) noexcept {
    const auto coCreateInstance =
        Ole32Function<HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*)>(
            "CoCreateInstance");
    if (coCreateInstance == nullptr) {
        *object = nullptr;
        return E_FAIL;
    }
    return coCreateInstance(type, nullptr, context, interfaceId, object);
}

BSTR AllocString(const OLECHAR* text) noexcept {
    const auto sysAllocString =
        FunctionOf<BSTR(WINAPI*)(const OLECHAR*)>(oleAut32, L"oleaut32.dll", "SysAllocString");
    return sysAllocString != nullptr ? sysAllocString(text) : nullptr;
}

} // namespace Ole
