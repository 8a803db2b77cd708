// A change of the user's regional format while the tool runs, made as the
// Control Panel makes it: the decimal separator written to the user's
// settings, then WM_SETTINGCHANGE "intl" broadcast to every window.

#include "EncodeRuns.h"
#include "FileContent.h"
#include "TextConversion.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

// The user's decimal separator for the life of the object; the one before
// comes back at its end.
class UserDecimalSeparator {
  public:
    UserDecimalSeparator() {
        DWORD size = sizeof before_;
        had_ = ::RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_SZ, nullptr, before_,
                              &size) == ERROR_SUCCESS;
    }
    ~UserDecimalSeparator() {
        if (had_) {
            Write(before_);
        } else {
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
        }
        Announce();
    }
    UserDecimalSeparator(const UserDecimalSeparator&) = delete;
    UserDecimalSeparator& operator=(const UserDecimalSeparator&) = delete;

    bool Change(const std::wstring& separator) {
        return Write(separator.c_str()) && Announce();
    }

  private:
    static constexpr const wchar_t* kKey = L"Control Panel\\International";
    static constexpr const wchar_t* kValue = L"sDecimal";

    static bool Write(const wchar_t* separator) {
        const DWORD bytes = static_cast<DWORD>((std::wcslen(separator) + 1) * sizeof(wchar_t));
        return ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_SZ, separator, bytes) ==
               ERROR_SUCCESS;
    }
    // Returns once every top-level window has handled it.
    static bool Announce() {
        DWORD_PTR ignored = 0;
        return ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                                     reinterpret_cast<LPARAM>(L"intl"), SMTO_ABORTIFHUNG,
                                     kGenerousWaitMs, &ignored) != 0;
    }

    wchar_t before_[8] = {};
    bool had_ = false;
};

TEST(WindowRegionalFormat, TheNextStatusFollowsANewDecimalSeparator) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    UserDecimalSeparator separator;
    // The encoder writes its numbers as its own regional format says; this one
    // follows the change after "changed" exists.
    ASSERT_TRUE(StartRun(tool,
                         "write VERSION 1 0 :1\nwrite ENC_START 1 4\nwrite PASS_START\n"
                         "write PROGRESS 1 1536.5 29.97 1000\nwait-file changed\n"
                         "write PROGRESS 2 1536,5 29,97 1000\nwait-file seen\n",
                         L"(29.97 FPS)"));
    EXPECT_EQ(tool.StatusText(),
              L"\r\nPass 1/1 (25%)\r\nFrame 1/4 (29.97 FPS)\r\nSize: 1.5 KB\r\nETA 0:00:01");

    ASSERT_TRUE(separator.Change(L","));
    ASSERT_FALSE(tool.WriteFile(L"changed", "").empty());
    // Read with the new separator and shown with it; a number it could not
    // read would have ended the run with an error box.
    EXPECT_TRUE(WaitUntil([&] {
        return tool.StatusText() ==
               L"\r\nPass 1/1 (50%)\r\nFrame 2/4 (29,97 FPS)\r\nSize: 1,5 KB\r\nETA 0:00:01";
    })) << Narrow(tool.StatusText());
    ASSERT_FALSE(tool.WriteFile(L"seen", "").empty());
    EXPECT_TRUE(tool.WaitForIdle()) << tool.VisibleControls();
    EXPECT_TRUE(NoBoxShows(tool));
}

} // namespace
