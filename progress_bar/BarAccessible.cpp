#include "progress_bar/BarAccessible.h"

#include "progress_bar/ProgressBar.h"
#include "progress_bar/core/BarValue.h"
#include "win32/OleLibrary.h"
#include "win32/ScopedWin32.h"
#include "win32/SystemLibrary.h"

#include <oleacc.h>

#include <memory>
#include <new>
#include <string>

namespace {

// oleacc.dll is no known DLL of Windows: linked to it, the program would
// load whichever oleacc.dll lies in its own folder.
//
// Once loaded it stays until the process ends (pinned), never freed by an
// owner: the standard objects it makes live as long as their clients'
// references, and the last of those are released only as OLE ends (which
// disconnects the objects that other processes hold), after the window and
// everything else of the program, or later still by a client in this
// process. A static owner would free it at exit, under any of them.
HMODULE PinnedOleacc() noexcept {
    const ScopedLibrary loaded = LoadSystemLibrary(L"oleacc.dll");
    HMODULE pinned = nullptr;
    if (!loaded || !::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                             GET_MODULE_HANDLE_EX_FLAG_PIN,
                                         reinterpret_cast<LPCWSTR>(loaded.get()), &pinned)) {
        return nullptr; // not pinned: no object of it is handed out
    }
    return pinned; // the load's own reference goes with `loaded`; the pin stays
}

struct OleaccFunctions {
    HMODULE Library = PinnedOleacc();
    decltype(&::CreateStdAccessibleObject) CreateStandard =
        LibraryFunction<decltype(&::CreateStdAccessibleObject)>(Library,
                                                                "CreateStdAccessibleObject");
    decltype(&::LresultFromObject) ResultFromObject =
        LibraryFunction<decltype(&::LresultFromObject)>(Library, "LresultFromObject");
};

const OleaccFunctions& Oleacc() {
    static const OleaccFunctions functions; // looked up once, when a client first asks
    return functions;
}

bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// Role, name and value of its own; everything else from the standard object.
class AccessibleBar final : public IAccessible {
  public:
    AccessibleBar(HWND bar, IAccessible* standard) : bar_(bar), standard_(standard) {
        standard_->AddRef();
    }
    ~AccessibleBar() { standard_->Release(); }
    AccessibleBar(const AccessibleBar&) = delete;
    AccessibleBar& operator=(const AccessibleBar&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // IDispatch: clients use the IAccessible methods themselves.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible: what makes it a progress bar.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (role == nullptr) {
            return E_POINTER;
        }
        if (!IsSelf(child)) {
            return E_INVALIDARG;
        }
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_PROGRESSBAR;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (name == nullptr) {
            return E_POINTER;
        }
        *name = nullptr;
        if (!IsSelf(child)) {
            return E_INVALIDARG;
        }
        wchar_t text[128] = {};
        ::GetWindowTextW(bar_, text, 128);
        return Answer(text, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (value == nullptr) {
            return E_POINTER;
        }
        *value = nullptr;
        if (!IsSelf(child)) {
            return E_INVALIDARG;
        }
        try { // no exception may reach the client's call
            return Answer(PercentText(ProgressBar::FractionShownBy(bar_)).c_str(), value);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        const HRESULT result = standard_->get_accState(child, state);
        if (SUCCEEDED(result) && state->vt == VT_I4) {
            state->lVal |= STATE_SYSTEM_READONLY; // as the system's progress bars
        }
        return result;
    }

    // IAccessible: the rest as for any control.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return standard_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
        return standard_->get_accHelp(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
        return standard_->get_accKeyboardShortcut(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* text) override {
        return standard_->get_accDefaultAction(child, text);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

  private:
    static HRESULT Answer(const wchar_t* text, BSTR* out) {
        *out = Ole::AllocString(text);
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    ULONG references_ = 1;
    HWND bar_;
    IAccessible* standard_;
};

} // namespace

LRESULT AnswerBarObject(HWND bar, WPARAM wParam, LPARAM lParam) noexcept {
    if (static_cast<LONG>(lParam) != OBJID_CLIENT) {
        return 0;
    }
    const OleaccFunctions& oleacc = Oleacc();
    if (oleacc.CreateStandard == nullptr || oleacc.ResultFromObject == nullptr) {
        return 0;
    }
    ComPtr<IAccessible> standard;
    if (FAILED(oleacc.CreateStandard(bar, OBJID_CLIENT, __uuidof(IAccessible),
                                     reinterpret_cast<void**>(standard.out())))) {
        return 0;
    }
    // Counted from here on: the client's reference keeps it, the last Release
    // frees it. Called from the bar's window procedure, so nothing may throw.
    AccessibleBar* object = nullptr;
    try {
        object = std::make_unique<AccessibleBar>(bar, standard.get()).release();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const LRESULT result = oleacc.ResultFromObject(__uuidof(IAccessible), wParam, object);
    object->Release();
    // A positive reference, or a (negative) HRESULT widened to the LRESULT:
    // judged whole, since in a 64-bit program a reference may have bit 31 set.
    return result < 0 ? 0 : result;
}

void NotifyBarValueChanged(HWND bar) noexcept {
    ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, bar, OBJID_CLIENT, CHILDID_SELF);
}
