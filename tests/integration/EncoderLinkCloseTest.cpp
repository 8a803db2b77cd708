// The close request: it ends the encoder, reaches only the encoder's own
// window, and never waits for a busy or hung one.

#include "win32/ScopedWin32.h"

#include "EncoderLinkFixture.h"
#include "ScopedTestOwners.h"

#include <algorithm>
#include <cstdint>
#include <thread>

// The tests look into every part of the link.
using namespace modTolvaneDrop;

namespace {

// A window of this test process that counts what it receives.
class CountingWindow {
  public:
    CountingWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TolvaneLinkTestWindow";
        ::RegisterClassW(&windowClass);
        window_.reset(::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10,
                                        10, nullptr, nullptr, windowClass.hInstance, nullptr));
        ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    CountingWindow(const CountingWindow&) = delete;
    CountingWindow& operator=(const CountingWindow&) = delete;

    HWND Handle() const { return window_.get(); }
    uint32_t Handle32() const {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window_.get()));
    }
    int Closes = 0;
    int Pings = 0;

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<CountingWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message == WM_CLOSE) {
            ++self->Closes;
            return 0;
        }
        if (self != nullptr && message == WM_APP) {
            ++self->Pings;
            return 1;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    ScopedWindow window_;
};

TEST_F(EncoderLinkTest, CloseRequestEndsTheEncoder) {
    EncoderLink link;
    link.StartEncoder(StandInPath(),
                      Script("write VERSION 1 0 :1.0\r\nwindow\r\nwait-close\r\nwrite ENC_END\r\n"),
                      L"-x l");
    Lines seen;
    const uint32_t window = WaitForInit(link, seen);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(link.RequestEncoderClose(window));
    EXPECT_EQ(ReadAllLines(link), Lines{}) << "nothing comes after a close";
    EXPECT_EQ(ExitCodeOf(link), 0u);
    EXPECT_EQ(seen.front(), L"VERSION 1 0 :1.0");
    EXPECT_FALSE(link.RequestEncoderClose(window)); // the window is gone: nothing happens
}

TEST_F(EncoderLinkTest, CloseRequestReachesOnlyTheEncodersOwnWindow) {
    CountingWindow other;
    EncoderLink idle;
    EXPECT_FALSE(idle.RequestEncoderClose(other.Handle32())); // no encoder yet

    EncoderLink link;
    link.StartEncoder(StandInPath(), Script("window\r\nwait-close\r\n"), L"-x l");
    Lines seen;
    const uint32_t window = WaitForInit(link, seen);
    EXPECT_FALSE(link.RequestEncoderClose(0));                // Stop before INIT
    EXPECT_FALSE(link.RequestEncoderClose(other.Handle32())); // someone else's window
    EXPECT_EQ(other.Closes, 0);
    EXPECT_TRUE(::IsWindow(other.Handle()));
    EXPECT_TRUE(link.IsEncoderRunning());

    EXPECT_TRUE(link.RequestEncoderClose(window));
    ReadAllLines(link);
    EXPECT_EQ(ExitCodeOf(link), 0u);
}

// True if the window's thread takes a message within `ms`: a window busy
// elsewhere, not looking at its messages, does not.
bool AnswersWithin(HWND window, UINT ms) {
    DWORD_PTR ignored = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, ms, &ignored) != 0;
}

// An encoder that encodes on its window's thread looks at its messages only
// now and then. A close request that a time-out ended before the window
// looked would be withdrawn and lost; this one reaches it when it looks again.
TEST_F(EncoderLinkTest, CloseRequestDuringABusyWindowReachesItWhenItLooksAgain) {
    EncoderLink link;
    link.StartEncoder(StandInPath(),
                      Script("record-close closes.txt\r\nwindow\r\nhang 4000\r\n"
                             "write NOT STOPPED\r\nwrite ENC_END\r\n"),
                      L"-x l");
    const std::wstring closes = PathOf(L"closes.txt");
    Lines seen;
    const uint32_t window = WaitForInit(link, seen);
    const HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while (AnswersWithin(target, 200) && ::GetTickCount64() < giveUp) {
    }
    ASSERT_FALSE(AnswersWithin(target, 200)) << "the encoder's window was never busy";

    EXPECT_TRUE(link.RequestEncoderClose(window));
    EXPECT_FALSE(AnswersWithin(target, 200)) << "the busy time was over before the request";
    const Lines after = ReadAllLines(link);
    EXPECT_EQ(std::count(after.begin(), after.end(), L"NOT STOPPED"), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), L"ENC_END"), 0);
    EXPECT_EQ(ExitCodeOf(link), 0u);
    // Exactly one request, as it always was: WM_CLOSE with both parameters 0.
    EXPECT_EQ(ReadWholeFile(closes).value_or(""), "WM_CLOSE 0 0\r\n");
}

TEST_F(EncoderLinkTest, CloseRequestsNeverWaitForAHungEncoderWindow) {
    CountingWindow tool;
    EncoderLink link;
    // The encoder's window takes ten minutes to answer the close request.
    link.StartEncoder(StandInPath(), Script("stall-close 600000\r\nwindow\r\nwait-close\r\n"),
                      L"-x l");
    Lines seen;
    const uint32_t window = WaitForInit(link, seen);

    // Should the requests wait for the hung window after all, ending the
    // encoder ends the wait too, rather than let the test hang.
    AutoCloseHandle returned(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread rescuer([&] {
        if (::WaitForSingleObject(returned.get(), 30000) == WAIT_TIMEOUT) {
            ::TerminateProcess(link.Process(), 1);
        }
    });
    // Another thread waits for an answer from the tool's window...
    std::thread pinger([&tool] { ::SendMessageW(tool.Handle(), WM_APP, 0, 0); });
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while ((HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) == 0 &&
           ::GetTickCount64() < giveUp) {
        ::Sleep(1);
    }

    // Handed over at once: the window stalls on the first when the second
    // comes (Stop pressed again), and neither waits for it.
    const bool firstTaken = link.RequestEncoderClose(window);
    const bool secondTaken = link.RequestEncoderClose(window);
    const int pingsDuringRequests = tool.Pings;
    const bool stillHung = link.IsEncoderRunning();
    ::SetEvent(returned.get());
    rescuer.join();

    EXPECT_TRUE(stillHung) << "the requests waited for the hung window";
    EXPECT_TRUE(firstTaken);
    EXPECT_TRUE(secondTaken);
    // ...which no request ever held up: nothing waited inside them, and the
    // tool answers at its next look.
    EXPECT_EQ(pingsDuringRequests, 0);
    MSG message;
    while (tool.Pings == 0 && ::GetTickCount64() < giveUp) {
        ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
    }
    EXPECT_EQ(tool.Pings, 1);
    pinger.join();
    // The tool never ends the encoder; the test does, rather than wait.
    ::TerminateProcess(link.Process(), 1);
    ReadAllLines(link);
}

} // namespace
