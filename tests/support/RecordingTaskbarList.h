#pragma once
// An ITaskbarList3 that stands in for the shell's, for tests of the window's
// taskbar button in this process: it counts its references and notes, when
// the last one goes, whether COM was still initialised on the thread, as the
// shell's own object needs it to be (the last OleUninitialize of a thread may
// unload the server whose code a later Release would run). The test owns it;
// the count never frees it.

#include <shobjidl.h>
#include <windows.h>

#include <functional>

class RecordingTaskbarList final : public ITaskbarList3 {
  public:
    LONG References = 0;
    int Made = 0;              // how often the source handed it out
    bool Initialised = false;  // HrInit was called
    int Calls = 0;             // progress states and values set
    bool Released = false;     // the last reference went
    bool ComAtRelease = false; // and COM was still initialised on the thread then

    // A TaskbarListSource that hands out this object.
    std::function<HRESULT(ITaskbarList3**)> Source() {
        return [this](ITaskbarList3** list) {
            ++Made;
            *list = this;
            AddRef();
            return S_OK;
        };
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ITaskbarList) ||
            IsEqualIID(id, IID_ITaskbarList2) || IsEqualIID(id, IID_ITaskbarList3)) {
            *object = static_cast<ITaskbarList3*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++References); }
    ULONG STDMETHODCALLTYPE Release() override {
        if (--References == 0) {
            Released = true;
            APTTYPE type{};
            APTTYPEQUALIFIER qualifier{};
            ComAtRelease = ::CoGetApartmentType(&type, &qualifier) == S_OK;
        }
        return static_cast<ULONG>(References);
    }

    // ITaskbarList
    HRESULT STDMETHODCALLTYPE HrInit() override {
        Initialised = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return S_OK; }
    // ITaskbarList2
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return S_OK; }
    // ITaskbarList3
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG, ULONGLONG) override {
        ++Calls;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG) override {
        ++Calls;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return S_OK; }
};
