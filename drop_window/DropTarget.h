#pragma once
// An OLE drop target that takes file lists (CF_HDROP) and hands the dropped
// paths to its owner. The owner keeps the object alive while it is registered;
// the COM reference count only guards against early use.

#include <ole2.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class FileDropTarget : public IDropTarget {
  public:
    // AcceptsAt: whether a drop at this screen point is welcome.
    // OnDrop: the paths of one accepted drop, in the list's order.
    // OnFailure: called inside the catch block of an exception that taking a
    // drop threw; no exception leaves for OLE's code.
    FileDropTarget(std::function<bool(POINT)> acceptsAt,
                   std::function<void(const std::vector<std::wstring>&)> onDrop,
                   std::function<void()> onFailure);
    virtual ~FileDropTarget() = default;
    FileDropTarget(const FileDropTarget&) = delete;
    FileDropTarget& operator=(const FileDropTarget&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point,
                                        DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point,
                                   DWORD* effect) override;

  private:
    DWORD EffectAt(POINTL point) const;

    LONG references_ = 1;
    bool offersFiles_ = false;
    std::function<bool(POINT)> acceptsAt_;
    std::function<void(const std::vector<std::wstring>&)> onDrop_;
    std::function<void()> onFailure_;
};

// The file paths a data object offers as CF_HDROP; empty when it offers none.
std::vector<std::wstring> DroppedFiles(IDataObject* data);
