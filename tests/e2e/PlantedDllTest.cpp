// A DLL of a system name planted beside the tool, as a downloads folder may
// hold one, and set to be preferred to the system's own: neither the tool nor
// Windows on its behalf loads it during a whole run, while a program in the
// same folder that loads the name plainly does.

#include "DesktopDriver.h"
#include "EncodeRuns.h"
#include "FileContent.h"
#include "TextConversion.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include "win32/ScopedWin32.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// uxtheme.dll: loaded by Windows for the tool's themed controls, and no
// known DLL. shell32.dll: loaded by the tool itself at a drop. Wine takes its
// own DLLs first unless told otherwise: this program starts with
// WINEDLLOVERRIDES=uxtheme,shell32=n,b (Wine reads it from the Unix
// environment a process starts with, which the tool and the loader inherit),
// so that Wine looks for these names along the search order.
const wchar_t* const kPlantedNames[] = {L"uxtheme.dll", L"shell32.dll"};

std::vector<FileBesideTool> PlantedBesideTheTool() {
    std::vector<FileBesideTool> files;
    for (const wchar_t* name : kPlantedNames) {
        files.push_back({Widen(TOLVANE_PLANTED_DLL), name});
    }
    files.push_back({Widen(TOLVANE_BARE_LOADER), L"bare_loader.exe"});
    return files;
}

std::wstring MarkerOf(const ToolSession& tool, const std::wstring& name) {
    return tool.Folder() + L"\\" + name + L".loaded";
}

// Runs the bare loader from the tool's folder on `name`; its exit code.
DWORD LoadPlainly(const ToolSession& tool, const std::wstring& name) {
    const std::wstring loader = tool.Folder() + L"\\bare_loader.exe";
    std::wstring commandLine = L"\"" + loader + L"\" " + name;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(loader.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          L"Z:\\tmp", &startup, &info)) {
        return 99;
    }
    const AutoCloseHandle thread(info.hThread);
    const AutoCloseHandle process(info.hProcess);
    DWORD code = 98;
    if (::WaitForSingleObject(process.get(), kGenerousWaitMs) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(process.get(), &code);
    }
    return code;
}

TEST(PlantedDll, IsNeverLoadedIntoTheToolWhileAPlainLoadBesideItTakesIt) {
    ToolSession tool(ToolSession::Encoder::StandIn, PlantedBesideTheTool());
    ASSERT_EQ(tool.StartFailure(), "");
    const auto expectNoneLoaded = [&](const char* when) {
        for (const wchar_t* name : kPlantedNames) {
            const std::optional<std::string> loaders = ReadWholeFile(MarkerOf(tool, name));
            EXPECT_FALSE(loaders.has_value())
                << Narrow(name) << " was loaded " << when << " by " << loaders.value_or("");
        }
    };
    expectNoneLoaded("at the start");

    // A whole run: the drop, the encode, its Done box.
    ASSERT_TRUE(DropScript(tool, L"clip.avs",
                           "write VERSION 1 0 :1\nwrite ENC_START 1 10\nwrite PASS_START\n"
                           "write PROGRESS 10 1000 25 0\nwrite PASS_END\nwrite ENC_END\n"));
    const MessageBoxInfo done = WaitForMessageBox(tool.ProcessId());
    ASSERT_TRUE(done);
    EXPECT_EQ(done.Text, L"Encode completed successfully!");
    ASSERT_TRUE(PressBoxButton(done, IDOK));
    ASSERT_TRUE(tool.WaitForIdle()) << tool.VisibleControls();
    expectNoneLoaded("during the run");

    // The same folder and settings: the plain search order takes the planted DLL.
    for (const wchar_t* name : kPlantedNames) {
        SCOPED_TRACE(Narrow(name));
        EXPECT_EQ(LoadPlainly(tool, name), 0u);
        const std::string loaders = ReadWholeFile(MarkerOf(tool, name)).value_or("");
        EXPECT_NE(loaders.find("bare_loader.exe"), std::string::npos) << loaders;
    }
}

} // namespace
