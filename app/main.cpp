// Program start: one window, one message loop; the program ends with the window.

#include "drop_window/frmTolvaneDrop.h"

#include <ole2.h>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // The drop target needs OLE on this, the only, thread.
    const HRESULT ole = ::OleInitialize(nullptr);
    int exitCode = 1;
    {
        frmTolvaneDrop form;
        if (form.Create(instance, showCommand)) {
            exitCode = RunMessageLoop(form);
        }
    }
    if (SUCCEEDED(ole)) {
        ::OleUninitialize();
    }
    return exitCode;
}
