// No exception leaves the program's code for the system's: a window procedure
// made by the one thunk and the drop target each catch what their handlers
// throw, say so to their owner, and go on working.

#include "drop_window/DropTarget.h"
#include "win32/BaseWindow.h"
#include "win32/ScopedWin32.h"
#include "win32/WindowHelpers.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr UINT kRunOutOfMemory = WM_APP;
constexpr UINT kFail = WM_APP + 1;
constexpr UINT kAnswer = WM_APP + 2;

// A window whose handler throws on request and records what its boundary caught.
class ThrowingWindow : public BaseWindow<ThrowingWindow> {
  public:
    ThrowingWindow() {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        RegisterWindowClass(instance, L"TolvaneThrowingWindow", &BaseWindow::WindowProc);
        owned_.reset(::CreateWindowExW(0, L"TolvaneThrowingWindow", L"", WS_OVERLAPPED, 0, 0, 10,
                                       10, nullptr, nullptr, instance, this));
    }
    std::vector<std::string> Caught;

  private:
    friend class BaseWindow<ThrowingWindow>;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kRunOutOfMemory) {
            throw std::bad_alloc();
        }
        if (message == kFail) {
            throw std::runtime_error("failed");
        }
        if (message == kAnswer) {
            return 42;
        }
        return ::DefWindowProcW(hwnd_, message, wParam, lParam);
    }
    void OnException() noexcept {
        try {
            throw;
        } catch (const std::bad_alloc&) {
            Caught.push_back("bad_alloc");
        } catch (const std::exception& error) {
            Caught.push_back(error.what());
        }
    }
    ScopedWindow owned_;
};

TEST(ExceptionBoundary, WindowProcedureCatchesWhatItsHandlerThrows) {
    ThrowingWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    EXPECT_EQ(::SendMessageW(window.Handle(), kRunOutOfMemory, 0, 0), 0);
    // Posted, and dispatched by a message loop as the program's pump does.
    ::PostMessageW(window.Handle(), kFail, 0, 0);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::DispatchMessageW(&message);
    }
    EXPECT_EQ(window.Caught, (std::vector<std::string>{"bad_alloc", "failed"}));
    EXPECT_EQ(::SendMessageW(window.Handle(), kAnswer, 0, 0), 42) << "the window goes on";
}

// A data object that offers one file as CF_HDROP, as a drag from the shell does.
class OneFileData : public IDataObject {
  public:
    explicit OneFileData(const std::wstring& path) : path_(path) {}
    virtual ~OneFileData() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; } // lives on the test's stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK) {
            return DV_E_FORMATETC;
        }
        const std::size_t bytes = sizeof(DROPFILES) + (path_.size() + 2) * sizeof(wchar_t);
        const HGLOBAL memory = ::GlobalAlloc(GHND, bytes);
        auto* files = static_cast<DROPFILES*>(::GlobalLock(memory));
        files->pFiles = sizeof(DROPFILES);
        files->fWide = TRUE;
        std::memcpy(files + 1, path_.c_str(), path_.size() * sizeof(wchar_t));
        ::GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) != 0
                   ? S_OK
                   : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

  private:
    std::wstring path_;
};

TEST(ExceptionBoundary, DropTargetCatchesWhatTakingTheDropThrowsAndRefusesIt) {
    std::vector<std::wstring> dropped;
    bool throwOnDrop = false;
    int failures = 0;
    FileDropTarget target([](POINT) { return true; },
                          [&](const std::vector<std::wstring>& files) {
                              if (throwOnDrop) {
                                  throw std::bad_alloc();
                              }
                              dropped = files;
                          },
                          [&] {
                              try {
                                  throw;
                              } catch (const std::bad_alloc&) {
                                  ++failures;
                              }
                          });
    OneFileData data(L"C:\\clips\\one.avs");
    for (const bool throws : {true, false}) {
        SCOPED_TRACE(throws ? "the handler throws" : "the handler takes it");
        throwOnDrop = throws;
        DWORD effect = DROPEFFECT_COPY;
        ASSERT_EQ(target.DragEnter(&data, MK_LBUTTON, POINTL{1, 1}, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
        EXPECT_EQ(target.Drop(&data, 0, POINTL{1, 1}, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(throws ? DROPEFFECT_NONE : DROPEFFECT_COPY));
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(dropped, std::vector<std::wstring>{L"C:\\clips\\one.avs"});
}

} // namespace
