// Program start: one window, one message loop; the program ends with the window.

#include "drop_window/frmTolvaneDrop.h"
#include "encoder_link/EncoderLink.h"
#include "win32/ScopedWin32.h"
#include "win32/SystemLibrary.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Before anything can load a DLL: the program often lies in a downloads
    // folder, where a DLL of a system name may lie beside it. (The tests
    // build it once without, to show what a planted DLL would do then.)
#ifndef TOLVANE_DEFAULT_DLL_SEARCH
    RestrictLibrarySearch();
#endif
    // The link holds an encode's process and pipe for the length of a run.
    EncoderLink encoder;
    frmTolvaneDrop form(encoder);
    if (!form.Create(instance, showCommand)) {
        return 1;
    }
    // The drop target needs OLE on this, the only, thread. Starting OLE takes
    // a while, so it comes after the window is on screen; it ends after the
    // window is gone.
    const ScopedOleInitialize ole;
    if (ole.Succeeded()) {
        form.AcceptDrops();
    }
    return RunMessageLoop(form);
}
