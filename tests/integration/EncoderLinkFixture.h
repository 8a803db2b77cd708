#pragma once
// What every test of the encoder link against a real process shares: the
// stand-in encoder, copied beside the test as tolvane.exe (the system's own
// build, StandInBuilds.h), plays scripts written into the source file of a
// folder of the test's own; the readers of its lines poll as the encode run
// does.

#include "encoder_link/EncoderLink.h"
#include "encoder_link/core/EncodeError.h"

#include "FileContent.h"
#include "StandInBuilds.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

using modTolvaneDrop::EncoderLink;

using Lines = std::vector<std::wstring>;
using LineViews = std::vector<std::wstring_view>;

// ReadLines, with the lines copied out of the link's buffers.
inline bool ReadLinesCopied(EncoderLink& link, Lines& lines) {
    LineViews views;
    const bool more = link.ReadLines(views);
    if (more) {
        lines.assign(views.begin(), views.end());
    }
    return more;
}

// A link's failure as a test's message, with the system's last error:
// GoogleTest can only call an EncodeError an unknown exception.
inline std::string Described(const EncodeError& error) {
    const DWORD lastError = ::GetLastError();
    std::string description;
    for (const wchar_t c : error.Description) {
        description += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return description + " (error " + std::to_string(lastError) + ")";
}

// A start, or why it failed.
inline ::testing::AssertionResult Starts(EncoderLink& link, const std::wstring& exe,
                                         const std::wstring& script) {
    try {
        link.StartEncoder(exe, script, L"-x l");
        return ::testing::AssertionSuccess();
    } catch (const EncodeError& error) {
        return ::testing::AssertionFailure() << "the start failed: " << Described(error);
    }
}

// Only to avoid hanging: a healthy run of the stand-in ends within seconds.
constexpr ULONGLONG kGiveUpMs = 60000;

inline std::wstring StandInPath() {
    return StandInBesideTest();
}

// Polls as the encode run does, minus its pauses, and gathers every line
// until ReadLines reports the end.
inline Lines ReadAllLines(EncoderLink& link, DWORD pauseMs = 1) {
    Lines all;
    Lines lines;
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while (ReadLinesCopied(link, lines)) {
        all.insert(all.end(), lines.begin(), lines.end());
        if (::GetTickCount64() > giveUp) {
            ADD_FAILURE() << "the encoder's output never ended";
            break;
        }
        ::Sleep(pauseMs);
    }
    return all;
}

// Reads until the encoder has announced its window; returns the handle.
inline uint32_t WaitForInit(EncoderLink& link, Lines& seen) {
    Lines lines;
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while (ReadLinesCopied(link, lines) && ::GetTickCount64() < giveUp) {
        for (const std::wstring& line : lines) {
            seen.push_back(line);
            if (line.compare(0, 5, L"INIT ") == 0) {
                return static_cast<uint32_t>(std::wcstoul(line.c_str() + 5, nullptr, 10));
            }
        }
        ::Sleep(1);
    }
    ADD_FAILURE() << "the encoder announced no window";
    return 0;
}

// Reads until a complete line has come, or the time is up.
inline bool LinesCome(EncoderLink& link, DWORD withinMs) {
    Lines lines;
    const ULONGLONG end = ::GetTickCount64() + withinMs;
    while (::GetTickCount64() < end) {
        if (!ReadLinesCopied(link, lines)) {
            return false;
        }
        if (!lines.empty()) {
            return true;
        }
        ::Sleep(10);
    }
    return false;
}

inline DWORD ExitCodeOf(const EncoderLink& link) {
    ::WaitForSingleObject(link.Process(), static_cast<DWORD>(kGiveUpMs));
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(link.Process(), &code);
    return code;
}

// The ANSI code page that the test's ctest entry chose through the locale
// (TOLVANE_ANSI_CODE_PAGE), or 0 when none was chosen. A locale that does not
// take leaves Wine at 1252.
inline UINT ChosenAnsiCodePage() {
    const char* chosen = std::getenv("TOLVANE_ANSI_CODE_PAGE");
    return chosen == nullptr ? 0 : static_cast<UINT>(std::strtoul(chosen, nullptr, 10));
}

// A folder of scripts, with a blank in its name as users' folders often have.
class EncoderLinkTest : public testing::Test {
  protected:
    void SetUp() override {
        if (ChosenAnsiCodePage() != 0) {
            ASSERT_EQ(::GetACP(), ChosenAnsiCodePage())
                << "the locale of this run did not give the ANSI code page it was chosen for";
        }
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"tolvane link " + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(folder_.c_str(), nullptr);
    }
    void TearDown() override {
        ::SetEnvironmentVariableW(L"STAND_IN_RECORD", nullptr);
        ::SetEnvironmentVariableW(L"STAND_IN_ARGUMENTS", nullptr);
        for (const std::wstring& file : files_) {
            ::DeleteFileW(file.c_str());
        }
        ::RemoveDirectoryW(folder_.c_str());
    }

    std::wstring PathOf(const std::wstring& name) {
        const std::wstring path = folder_ + L"\\" + name;
        files_.push_back(path);
        return path;
    }

    // A stand-in script as the source file; returns its path.
    std::wstring Script(const std::string& body, const std::wstring& name = L"clip.avs") {
        const std::wstring path = PathOf(name);
        EXPECT_TRUE(WriteWholeFile(path, "#!stand-in\r\n" + body));
        return path;
    }

    std::wstring folder_;
    std::vector<std::wstring> files_;
};
