// A DLL of a system name planted beside the tool, as a downloads folder may
// hold one, and set to be preferred to the system's own: neither the tool nor
// Windows on its behalf loads it during a whole run. Where the search is not
// restricted, the same folder and settings do load it: into the tool built
// without the restriction at its start, and into a program that loads the
// name plainly, as the tool once loaded shell32.dll at a drop.

#include "DesktopDriver.h"
#include "EncodeRuns.h"
#include "FileContent.h"
#include "TextConversion.h"
#include "ToolFolder.h"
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
// environment a process starts with, which the programs started from here
// inherit), so that Wine looks for these names along the search order.
const wchar_t* const kPlantedNames[] = {L"uxtheme.dll", L"shell32.dll"};

std::vector<FileBesideTool> PlantedDlls() {
    std::vector<FileBesideTool> files;
    for (const wchar_t* name : kPlantedNames) {
        files.push_back({Widen(TOLVANE_PLANTED_DLL), name});
    }
    return files;
}

// The paths of the programs that loaded the planted `name` in `folder`, one a
// line; nothing if none did.
std::optional<std::string> LoadersOf(const std::wstring& folder, const std::wstring& name) {
    return ReadWholeFile(folder + L"\\" + name + L".loaded");
}

// Starts `program` in Z:\tmp; its process, or nothing.
AutoCloseHandle Start(const std::wstring& program, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          L"Z:\\tmp", &startup, &info)) {
        return AutoCloseHandle();
    }
    ::CloseHandle(info.hThread);
    return AutoCloseHandle(info.hProcess);
}

TEST(PlantedDll, IsNeverLoadedIntoTheToolInAWholeRun) {
    ToolSession tool(ToolSession::Encoder::StandIn, PlantedDlls());
    const auto expectNoneLoaded = [&](const char* when) {
        for (const wchar_t* name : kPlantedNames) {
            const std::optional<std::string> loaders = LoadersOf(tool.Folder(), name);
            EXPECT_FALSE(loaders.has_value())
                << Narrow(name) << " was loaded " << when << " by " << loaders.value_or("");
        }
    };
    // Checked first: a tool that took the planted DLL would not have started.
    expectNoneLoaded("at the start");
    ASSERT_EQ(tool.StartFailure(), "");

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
}

TEST(PlantedDll, IsLoadedWhereTheSearchIsNotRestricted) {
    const ToolFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    for (const FileBesideTool& file : PlantedDlls()) {
        ASSERT_TRUE(folder.CopyIn(file.From, file.Name));
    }
    ASSERT_TRUE(folder.CopyIn(Widen(TOLVANE_UNRESTRICTED_TOOL), L"TolvaneDrop.exe"));
    ASSERT_TRUE(folder.CopyIn(Widen(TOLVANE_BARE_LOADER), L"bare_loader.exe"));

    // The tool without the restriction: Windows loads the planted theme DLL
    // for its controls. It cannot work without the real one, so it is ended.
    {
        const AutoCloseHandle unrestricted = Start(folder.PathOf(L"TolvaneDrop.exe"), L"");
        ASSERT_TRUE(unrestricted);
        EXPECT_TRUE(WaitUntil([&] {
            return LoadersOf(folder.Path(), L"uxtheme.dll").value_or("").find("TolvaneDrop.exe") !=
                   std::string::npos;
        })) << LoadersOf(folder.Path(), L"uxtheme.dll").value_or("no marker");
        if (::WaitForSingleObject(unrestricted.get(), 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(unrestricted.get(), 1);
        }
        EXPECT_EQ(::WaitForSingleObject(unrestricted.get(), kGenerousWaitMs), WAIT_OBJECT_0);
    }

    // A plain load by name takes either.
    for (const wchar_t* name : kPlantedNames) {
        SCOPED_TRACE(Narrow(name));
        const AutoCloseHandle loader = Start(folder.PathOf(L"bare_loader.exe"), name);
        ASSERT_TRUE(loader);
        EXPECT_EQ(::WaitForSingleObject(loader.get(), kGenerousWaitMs), WAIT_OBJECT_0);
        const std::string loaders = LoadersOf(folder.Path(), name).value_or("");
        EXPECT_NE(loaders.find("bare_loader.exe"), std::string::npos) << loaders;
    }
}

} // namespace
