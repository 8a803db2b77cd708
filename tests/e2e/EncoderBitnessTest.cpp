// The tool of the 32-bit build runs under WoW64 on 64-bit Windows, and its
// encoder is often a 64-bit program; the x64 build's tool is a 64-bit program.
// Which tool runs, which encoder it started, and of which build, read from
// the processes themselves: so that a run of the tests meant for a 64-bit
// system cannot pass on a 32-bit one, the 64-bit runs really drive a 64-bit
// encoder, and the x64 run really drives the x64 tool.

#include "EncodeRuns.h"
#include "StandInBuilds.h"
#include "TextConversion.h"
#include "ToolSession.h"

#include "win32/ScopedWin32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

bool IsWow64(HANDLE process) {
    BOOL wow64 = TRUE;
    EXPECT_TRUE(::IsWow64Process(process, &wow64)) << "error " << ::GetLastError();
    return wow64 != FALSE;
}

// The machine that the header of the process's program names
// (IMAGE_FILE_MACHINE_I386, IMAGE_FILE_MACHINE_AMD64), or nothing.
std::optional<WORD> ImageMachine(HANDLE process) {
    wchar_t image[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    if (!::QueryFullProcessImageNameW(process, 0, image, &size)) {
        return std::nullopt;
    }
    const AutoCloseHandle file(
        ::CreateFileW(image, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    IMAGE_DOS_HEADER dos{};
    DWORD read = 0;
    if (!file || !::ReadFile(file.get(), &dos, sizeof dos, &read, nullptr) || read != sizeof dos ||
        dos.e_magic != IMAGE_DOS_SIGNATURE) {
        return std::nullopt;
    }
    struct {
        DWORD Signature;
        IMAGE_FILE_HEADER File;
    } nt{};
    if (::SetFilePointer(file.get(), dos.e_lfanew, nullptr, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER ||
        !::ReadFile(file.get(), &nt, sizeof nt, &read, nullptr) || read != sizeof nt ||
        nt.Signature != IMAGE_NT_SIGNATURE) {
        return std::nullopt;
    }
    return nt.File.Machine;
}

TEST(EncoderBitness, TheSystemIsTheKindTheRunAskedFor) {
    SYSTEM_INFO system{};
    ::GetNativeSystemInfo(&system);
    const bool sixtyFourBit = system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
    EXPECT_EQ(RunsOn64BitWindows(), sixtyFourBit);
    EXPECT_EQ(RunsUnderWow64(), sixtyFourBit && !kSixtyFourBitBuild)
        << "a 32-bit test runs under WoW64 exactly on 64-bit Windows; a 64-bit one never";
    EXPECT_EQ(SystemStandIn(), sixtyFourBit ? StandInBits::x64 : StandInBits::x86);
    // scripts/wine-ctest.sh passes on the kind of prefix it made.
    const char* asked = std::getenv("TOLVANE_WINE_ARCH");
    if (asked != nullptr && std::string(asked) == "win64") {
        EXPECT_TRUE(sixtyFourBit) << "the 64-bit run is not in a 64-bit prefix";
    } else if (asked != nullptr && std::string(asked) == "win32") {
        EXPECT_FALSE(sixtyFourBit) << "the 32-bit run is not in a 32-bit prefix";
        EXPECT_FALSE(kSixtyFourBitBuild) << "the x64 build runs in a 64-bit prefix only";
    }
}

TEST(EncoderBitness, TheToolRunsAndStopsEachBuildOfTheEncoderThatTheSystemRuns) {
    // The x64 build carries the 64-bit stand-in only (StandInBuilds.h): its
    // 32-bit case is left out, and counted below.
    const struct {
        const char* Name;
        ToolSession::Encoder Encoder;
        StandInBits Bits;
    } cases[] = {
        {"the system's own", ToolSession::Encoder::StandIn, SystemStandIn()},
        {"32-bit", ToolSession::Encoder::StandIn32, StandInBits::x86},
        {"64-bit", ToolSession::Encoder::StandIn64, StandInBits::x64},
    };
    const WORD toolMachine =
        kSixtyFourBitBuild ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
    int ran = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!CanRun(c.Bits)) {
            continue; // a 64-bit program on 32-bit Windows, or a 32-bit one in the x64 build
        }
        ToolSession tool(c.Encoder);
        ASSERT_EQ(tool.StartFailure(), "");
        EXPECT_EQ(IsWow64(tool.Process()), RunsUnderWow64())
            << "the tool is a program of this build's bitness";
        EXPECT_EQ(ImageMachine(tool.Process()), std::optional<WORD>(toolMachine));

        ASSERT_TRUE(StartRunUntilClose(tool));
        const RunningEncoder encoder(tool);
        ASSERT_TRUE(encoder);
        const bool sixtyFour = c.Bits == StandInBits::x64;
        EXPECT_EQ(
            ImageMachine(encoder.Process()),
            std::optional<WORD>(sixtyFour ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386));
        // A 64-bit process is no WoW64 one; a 32-bit one is, on 64-bit Windows.
        EXPECT_EQ(IsWow64(encoder.Process()), !sixtyFour && RunsOn64BitWindows());
        // The close request reaches the encoder's window across the bitness.
        EXPECT_TRUE(StopEndsTheRun(tool, encoder));
        ++ran;
    }
    EXPECT_EQ(ran, kSixtyFourBitBuild ? 2 : RunsUnderWow64() ? 3 : 2);
}

} // namespace
