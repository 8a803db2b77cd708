// Program start: one window, one message loop; the program ends with the window.

#include "drop_window/frmTolvaneDrop.h"
#include "encoder_link/EncoderLink.h"

#include <ole2.h>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    int exitCode = 1;
    HRESULT ole = E_FAIL;
    {
        // The link holds an encode's process and pipe for the length of a run.
        EncoderLink encoder;
        frmTolvaneDrop form(encoder);
        if (form.Create(instance, showCommand)) {
            // The drop target needs OLE on this, the only, thread. Starting
            // OLE takes a while, so it comes after the window is on screen.
            ole = ::OleInitialize(nullptr);
            if (SUCCEEDED(ole)) {
                form.AcceptDrops();
            }
            exitCode = RunMessageLoop(form);
        }
    }
    if (SUCCEEDED(ole)) {
        ::OleUninitialize();
    }
    return exitCode;
}
