#pragma once
// Owners for the Win32 resources of the whole program: each releases exactly
// what it holds, once. reset() closes only what is set, then zeroes it.

#include "win32/OleLibrary.h"

#include <ole2.h>
#include <windows.h>

#include <utility>
#include <vector>

// One owner for every resource that a single value names and a single call
// releases. Traits give the value's type, how to release it and whether a
// value is set at all.
template <typename Traits> class ScopedOwner {
  public:
    using Value = typename Traits::Value;

    ScopedOwner() = default;
    explicit ScopedOwner(Value value) : value_(value) {}
    ~ScopedOwner() { reset(); }
    ScopedOwner(const ScopedOwner&) = delete;
    ScopedOwner& operator=(const ScopedOwner&) = delete;
    ScopedOwner(ScopedOwner&& other) noexcept : value_(other.release()) {}
    ScopedOwner& operator=(ScopedOwner&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }

    Value get() const { return value_; }
    // For functions that hand out a new value through a pointer.
    Value* out() {
        reset();
        return &value_;
    }
    Value release() { return std::exchange(value_, Value{}); }
    void reset(Value value = Value{}) noexcept {
        if (Traits::IsSet(value_)) {
            Traits::Release(value_);
        }
        value_ = value;
    }
    explicit operator bool() const { return Traits::IsSet(value_); }

  private:
    Value value_{};
};

// Kernel handles. CreateFile's INVALID_HANDLE_VALUE counts as no handle.
struct KernelHandleTraits {
    using Value = HANDLE;
    static bool IsSet(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Release(HANDLE handle) { ::CloseHandle(handle); }
};
using AutoCloseHandle = ScopedOwner<KernelHandleTraits>;

// Closes the handle if one is set and zeroes it; a second call closes nothing.
inline void CloseHandleIfOpen(AutoCloseHandle& handle) noexcept {
    handle.reset();
}

// GDI objects (bitmaps, fonts), deleted with DeleteObject.
template <typename T> struct GdiObjectTraits {
    using Value = T;
    static bool IsSet(T object) { return object != nullptr; }
    static void Release(T object) { ::DeleteObject(object); }
};
using ScopedBitmap = ScopedOwner<GdiObjectTraits<HBITMAP>>;
using ScopedFont = ScopedOwner<GdiObjectTraits<HFONT>>;

// Memory device contexts, deleted with DeleteDC.
struct MemoryDCTraits {
    using Value = HDC;
    static bool IsSet(HDC dc) { return dc != nullptr; }
    static void Release(HDC dc) { ::DeleteDC(dc); }
};
using ScopedMemoryDC = ScopedOwner<MemoryDCTraits>;

// Libraries loaded at run time, freed with FreeLibrary.
struct LibraryTraits {
    using Value = HMODULE;
    static bool IsSet(HMODULE module) { return module != nullptr; }
    static void Release(HMODULE module) { ::FreeLibrary(module); }
};
using ScopedLibrary = ScopedOwner<LibraryTraits>;

// Memory that a system call handed out for LocalFree (a SID's text, a
// security descriptor), freed with LocalFree.
template <typename T> struct LocalMemoryTraits {
    using Value = T;
    static bool IsSet(T memory) { return memory != nullptr; }
    static void Release(T memory) { ::LocalFree(memory); }
};
template <typename T> using ScopedLocalMemory = ScopedOwner<LocalMemoryTraits<T>>;

// A list of attributes for CreateProcess, in memory of its own, deleted with
// DeleteProcThreadAttributeList. False if the list could not be made.
class ScopedProcThreadAttributeList {
  public:
    explicit ScopedProcThreadAttributeList(DWORD count) {
        SIZE_T size = 0;
        // The first call fails by design: it only tells the size.
        ::InitializeProcThreadAttributeList(nullptr, count, 0, &size);
        if (size == 0) {
            return;
        }
        memory_.resize(size);
        initialized_ = ::InitializeProcThreadAttributeList(get(), count, 0, &size) != FALSE;
    }
    ~ScopedProcThreadAttributeList() {
        if (initialized_) {
            ::DeleteProcThreadAttributeList(get());
        }
    }
    ScopedProcThreadAttributeList(const ScopedProcThreadAttributeList&) = delete;
    ScopedProcThreadAttributeList& operator=(const ScopedProcThreadAttributeList&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST get() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory_.data());
    }
    explicit operator bool() const { return initialized_; }

  private:
    std::vector<unsigned char> memory_;
    bool initialized_ = false;
};

// A window's (or, for nullptr, the screen's) device context, released with ReleaseDC.
class ScopedGetDC {
  public:
    explicit ScopedGetDC(HWND window) : window_(window), dc_(::GetDC(window)) {}
    ~ScopedGetDC() {
        if (dc_ != nullptr) {
            ::ReleaseDC(window_, dc_);
        }
    }
    ScopedGetDC(const ScopedGetDC&) = delete;
    ScopedGetDC& operator=(const ScopedGetDC&) = delete;

    HDC get() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

// Selects an object into a DC and puts the previous one back at the end of the scope.
class ScopedSelectObject {
  public:
    ScopedSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
    ~ScopedSelectObject() {
        if (previous_ != nullptr && previous_ != HGDI_ERROR) {
            ::SelectObject(dc_, previous_);
        }
    }
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Global memory locked for the scope: GlobalLock, then GlobalUnlock.
class ScopedGlobalLock {
  public:
    explicit ScopedGlobalLock(HGLOBAL memory)
        : memory_(memory), data_(memory != nullptr ? ::GlobalLock(memory) : nullptr) {}
    ~ScopedGlobalLock() {
        if (data_ != nullptr) {
            ::GlobalUnlock(memory_);
        }
    }
    ScopedGlobalLock(const ScopedGlobalLock&) = delete;
    ScopedGlobalLock& operator=(const ScopedGlobalLock&) = delete;

    void* get() const { return data_; }

  private:
    HGLOBAL memory_;
    void* data_;
};

// The storage medium of a data object's GetData, released with ReleaseStgMedium.
class ScopedStgMedium {
  public:
    ScopedStgMedium() = default;
    ~ScopedStgMedium() {
        if (held_) {
            Ole::ReleaseStgMedium(&medium_);
        }
    }
    ScopedStgMedium(const ScopedStgMedium&) = delete;
    ScopedStgMedium& operator=(const ScopedStgMedium&) = delete;

    // For GetData; says the medium is to be released from then on.
    STGMEDIUM* out() {
        held_ = true;
        return &medium_;
    }
    const STGMEDIUM& get() const { return medium_; }

  private:
    STGMEDIUM medium_{};
    bool held_ = false;
};

// OLE on this thread for the scope: OleInitialize, then OleUninitialize if it
// worked (through OleLibrary, which loads OLE at the first).
class ScopedOleInitialize {
  public:
    ScopedOleInitialize() : result_(Ole::Initialize()) {}
    ~ScopedOleInitialize() {
        if (SUCCEEDED(result_)) {
            Ole::Uninitialize();
        }
    }
    ScopedOleInitialize(const ScopedOleInitialize&) = delete;
    ScopedOleInitialize& operator=(const ScopedOleInitialize&) = delete;

    bool Succeeded() const { return SUCCEEDED(result_); }

  private:
    HRESULT result_;
};

// A COM interface pointer released at the end of its life.
template <typename T> class ComPtr {
  public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    T** out() {
        reset();
        return &pointer_;
    }
    void reset() {
        if (pointer_ != nullptr) {
            pointer_->Release();
            pointer_ = nullptr;
        }
    }
    explicit operator bool() const { return pointer_ != nullptr; }

  private:
    T* pointer_ = nullptr;
};
