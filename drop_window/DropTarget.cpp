#include "drop_window/DropTarget.h"

#include "win32/ScopedWin32.h"
#include "win32/SystemLibrary.h"

#include <shellapi.h> // HDROP

#include <utility>

namespace {

FORMATETC FileListFormat() {
    return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

bool OffersFileList(IDataObject* data) {
    FORMATETC format = FileListFormat();
    return data != nullptr && data->QueryGetData(&format) == S_OK;
}

} // namespace

std::vector<std::wstring> DroppedFiles(IDataObject* data) {
    std::vector<std::wstring> files;
    if (!OffersFileList(data)) {
        return files;
    }
    FORMATETC format = FileListFormat();
    ScopedStgMedium medium;
    if (data->GetData(&format, medium.out()) != S_OK) {
        return files;
    }
    // SHELL32 is loaded for the drop only: its loading would otherwise slow
    // every start of the program.
    using DragQueryFileFunction = UINT(WINAPI*)(HDROP, UINT, LPWSTR, UINT);
    const ScopedLibrary shell32 = LoadSystemLibrary(L"shell32.dll");
    const auto dragQueryFile =
        LibraryFunction<DragQueryFileFunction>(shell32.get(), "DragQueryFileW");
    if (dragQueryFile == nullptr || medium.get().tymed != TYMED_HGLOBAL) {
        return files;
    }
    const ScopedGlobalLock locked(medium.get().hGlobal);
    const auto drop = static_cast<HDROP>(locked.get());
    if (drop == nullptr) {
        return files;
    }
    const UINT count = dragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = dragQueryFile(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        const UINT copied = dragQueryFile(drop, i, &path[0], length + 1);
        path.resize(copied);
        files.push_back(std::move(path));
    }
    return files;
}

FileDropTarget::FileDropTarget(std::function<bool(POINT)> acceptsAt,
                               std::function<void(const std::vector<std::wstring>&)> onDrop,
                               std::function<void()> onFailure)
    : acceptsAt_(std::move(acceptsAt)), onDrop_(std::move(onDrop)),
      onFailure_(std::move(onFailure)) {}

HRESULT STDMETHODCALLTYPE FileDropTarget::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE FileDropTarget::AddRef() {
    return static_cast<ULONG>(::InterlockedIncrement(&references_));
}

// The owner holds the object; the count never frees it.
ULONG STDMETHODCALLTYPE FileDropTarget::Release() {
    return static_cast<ULONG>(::InterlockedDecrement(&references_));
}

DWORD FileDropTarget::EffectAt(POINTL point) const {
    if (!offersFiles_) {
        return DROPEFFECT_NONE;
    }
    return acceptsAt_(POINT{point.x, point.y}) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragEnter(IDataObject* data, DWORD, POINTL point,
                                                    DWORD* effect) {
    offersFiles_ = OffersFileList(data);
    *effect = EffectAt(point);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
    *effect = EffectAt(point);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragLeave() {
    offersFiles_ = false;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::Drop(IDataObject* data, DWORD, POINTL point,
                                               DWORD* effect) {
    offersFiles_ = OffersFileList(data);
    *effect = EffectAt(point);
    offersFiles_ = false;
    if (*effect != DROPEFFECT_NONE) {
        try {
            onDrop_(DroppedFiles(data));
        } catch (...) {
            *effect = DROPEFFECT_NONE;
            onFailure_();
        }
    }
    return S_OK;
}
