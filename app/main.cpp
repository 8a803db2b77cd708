// Program start: one window, one message loop; the program ends with the window.

#include "app/PauseRelease.h"
#include "app/ToolRun.h"
#include "encoder_link/EncoderLink.h"
#include "win32/SystemLibrary.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Before anything can load a DLL: the program often lies in a downloads
    // folder, where a DLL of a system name may lie beside it. (The tests
    // build it once without, to show what a planted DLL would do then.)
#ifndef TOLVANE_DEFAULT_DLL_SEARCH
    RestrictLibrarySearch();
#endif
    // A crash lets the encoder go on, even if Pause was checked.
    ReleasePausesOnUnhandledException();
    // The link holds an encode's process and pipe for the length of a run.
    modTolvaneDrop::EncoderLink encoder;
    return RunTolvaneDrop(instance, showCommand, encoder);
}
