#include "app/ToolRun.h"

#include "drop_window/frmTolvaneDrop.h"
#include "win32/MessagePump.h"
#include "win32/ScopedWin32.h"

#include <optional>
#include <utility>

bool TakeToolShutdownLevel() noexcept {
    return ::SetProcessShutdownParameters(kToolShutdownLevel, 0) != FALSE;
}

int RunTolvaneDrop(HINSTANCE instance, int showCommand, EncoderPort& encoder,
                   TaskbarListSource taskbarList) {
    // Before the window exists, so that no session's end finds it without.
    TakeToolShutdownLevel();
    // OLE's owner comes before the window, so that OLE ends after it: the last
    // OleUninitialize of a thread unloads the COM servers the thread loaded,
    // and a Release into one of them after that would jump into unloaded code.
    std::optional<ScopedOleInitialize> ole;
    frmTolvaneDrop form(encoder, DecimalSeparator, std::move(taskbarList));
    if (!form.Create(instance, showCommand)) {
        return 1;
    }
    // The drop target needs OLE on this, the only, thread. Starting OLE takes
    // a while, so it comes after the window is on screen.
    ole.emplace();
    if (ole->Succeeded()) {
        form.AcceptDrops();
    }
    return RunMessageLoop(form);
}
