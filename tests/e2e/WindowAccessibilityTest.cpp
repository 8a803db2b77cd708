// The bar as a screen reader in another process reads it through Active
// Accessibility: a progress bar named "Encode progress" whose value is the
// whole encode's percentage, before, during and at the end of a run, with
// one value-change event per poll however many lines the poll handled.

#include "DesktopDriver.h"
#include "EncodeRuns.h"
#include "TextConversion.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include "win32/ScopedWin32.h"

#include <gtest/gtest.h>

#include <oleacc.h>

#include <string>

namespace {

struct BarReading {
    std::string Failure; // empty when everything could be read
    long Role = 0;
    std::wstring Name;
    std::wstring Value;
};

std::wstring Take(BSTR text) {
    std::wstring taken = text != nullptr ? text : L"";
    ::SysFreeString(text);
    return taken;
}

BarReading ReadBar(HWND bar) {
    BarReading reading;
    ComPtr<IAccessible> accessible;
    const HRESULT found =
        ::AccessibleObjectFromWindow(bar, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                     reinterpret_cast<void**>(accessible.out()));
    if (FAILED(found) || !accessible) {
        reading.Failure = "AccessibleObjectFromWindow failed: " + std::to_string(found);
        return reading;
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    BSTR name = nullptr;
    BSTR value = nullptr;
    if (FAILED(accessible->get_accRole(self, &role)) || role.vt != VT_I4 ||
        FAILED(accessible->get_accName(self, &name)) ||
        FAILED(accessible->get_accValue(self, &value))) {
        reading.Failure = "role, name or value cannot be read";
    }
    reading.Role = role.vt == VT_I4 ? role.lVal : 0;
    reading.Name = Take(name);
    reading.Value = Take(value);
    return reading;
}

::testing::AssertionResult ReadsAsProgressBar(HWND bar, const wchar_t* value) {
    const BarReading reading = ReadBar(bar);
    if (!reading.Failure.empty()) {
        return ::testing::AssertionFailure() << reading.Failure;
    }
    if (reading.Role != ROLE_SYSTEM_PROGRESSBAR || reading.Name != L"Encode progress" ||
        reading.Value != value) {
        return ::testing::AssertionFailure()
               << "role " << reading.Role << ", name \"" << Narrow(reading.Name) << "\", value \""
               << Narrow(reading.Value) << "\"; want role " << ROLE_SYSTEM_PROGRESSBAR
               << ", \"Encode progress\", \"" << Narrow(value) << "\"";
    }
    return ::testing::AssertionSuccess();
}

// Value-change events of one window, from another process, counted while
// this thread pumps its messages.
class ValueChangeEvents {
  public:
    ValueChangeEvents(DWORD processId, HWND bar) {
        watched_ = bar;
        count_ = 0;
        hook_ = ::SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr,
                                  &OnEvent, processId, 0, WINEVENT_OUTOFCONTEXT);
    }
    ~ValueChangeEvents() {
        if (hook_ != nullptr) {
            ::UnhookWinEvent(hook_);
        }
    }
    ValueChangeEvents(const ValueChangeEvents&) = delete;
    ValueChangeEvents& operator=(const ValueChangeEvents&) = delete;

    explicit operator bool() const { return hook_ != nullptr; }
    int Count() const { return count_; }
    void Reset() { count_ = 0; }

    // Pumps until `condition()` holds, then for `settleMs` more so that
    // late events are counted too.
    template <typename Condition> bool PumpUntil(Condition condition, DWORD settleMs) {
        const bool held = WaitUntil([&] {
            Pump();
            return condition();
        });
        const ULONGLONG end = ::GetTickCount64() + settleMs;
        while (::GetTickCount64() < end) {
            Pump();
            ::Sleep(15);
        }
        return held;
    }

  private:
    static void Pump() {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::DispatchMessageW(&message);
        }
    }
    static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD,
                                 DWORD) {
        if (window == watched_ && object == OBJID_CLIENT && child == CHILDID_SELF) {
            ++count_;
        }
    }

    static inline HWND watched_ = nullptr;
    static inline int count_ = 0;
    HWINEVENTHOOK hook_ = nullptr;
};

TEST(WindowAccessibilityTest, TheBarReadsAsAProgressBarWithTheWholeEncodesPercentage) {
    ASSERT_HRESULT_SUCCEEDED(::CoInitialize(nullptr));
    {
        ToolSession tool;
        ASSERT_EQ(tool.StartFailure(), "");
        const HWND bar = tool.Controls().Progress;
        EXPECT_TRUE(ReadsAsProgressBar(bar, L"0%")) << "before the first run";

        ValueChangeEvents events(tool.ProcessId(), bar);
        ASSERT_TRUE(events);
        // Two passes of 100 frames; fifty lines in one write, each a whole
        // percent more, then a step into the second pass.
        ASSERT_TRUE(
            StartRun(tool,
                     "window\nwrite VERSION 1 0 :1\nwrite ENC_START 2 100\nwrite PASS_START\n"
                     "burst 50 PROGRESS {i} 1000 25 1000\nwait-file step\n"
                     "write PASS_END\nwrite PASS_START\nwrite PROGRESS 12 1000 25 1000\n"
                     "wait-file end\nwrite PASS_END\nwrite ENC_END\n",
                     L"Frame 50/100"));
        EXPECT_TRUE(events.PumpUntil([&] { return events.Count() > 0; }, kSettleMs));
        EXPECT_TRUE(ReadsAsProgressBar(bar, L"25%")) << "after the burst";
        EXPECT_EQ(events.Count(), 1) << "the fifty lines of the burst came in one poll";

        events.Reset();
        tool.WriteFile(L"step", "");
        ASSERT_TRUE(
            WaitUntil([&] { return tool.StatusText().find(L"(12%)") != std::wstring::npos; }));
        // The pass is at 12 %, the whole encode at 56 %.
        EXPECT_TRUE(events.PumpUntil([&] { return ReadBar(bar).Value == L"56%"; }, kSettleMs));
        EXPECT_TRUE(ReadsAsProgressBar(bar, L"56%")) << "in the second pass";
        // Not exact: PASS_END (50 %) and the PROGRESS line (56 %) come in
        // writes of their own, so in one poll or in two, as the pipe and the
        // timer meet; one event a poll, never one a line.
        EXPECT_GE(events.Count(), 1);
        EXPECT_LE(events.Count(), 2) << "50 % and 56 %, at most one a poll";

        tool.WriteFile(L"end", "");
        const MessageBoxInfo done = WaitForMessageBox(tool.ProcessId());
        ASSERT_TRUE(done);
        EXPECT_EQ(Narrow(done.Title), "Done");
        EXPECT_TRUE(ReadsAsProgressBar(bar, L"100%")) << "at the end";
        EXPECT_TRUE(PressBoxButton(done, IDOK));
        ASSERT_TRUE(tool.WaitForIdle());
        EXPECT_TRUE(ReadsAsProgressBar(bar, L"100%")) << "hidden after the run";
    }
    ::CoUninitialize();
}

} // namespace
