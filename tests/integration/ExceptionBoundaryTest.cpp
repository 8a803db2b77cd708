// No exception leaves the program's code for the system's: a window procedure
// made by the one thunk and the drop target each catch what their handlers
// throw, say so to their owner, and go on working.

#include "drop_window/DropTarget.h"
#include "win32/BaseWindow.h"
#include "win32/ScopedWin32.h"
#include "win32/WindowHelpers.h"

#include "OneFileData.h"
#include "ScopedTestOwners.h"

#include <gtest/gtest.h>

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
