#pragma once
// OLE (ole32.dll) and OLE Automation (oleaut32.dll), loaded from System32 at
// their first use instead of with the program. The tool first needs them
// after its first paint: OLE for the drop target and the taskbar button's
// object, a BSTR when a screen reader asks the bar for its name. Loaded with
// the program, the two made its start about 3 ms longer under Wine
// (docs/performance.md). Once loaded they stay until the process ends, as
// COM's libraries must. For the user-interface thread; each call fails as the
// system's would when its library cannot be loaded.

#include <windows.h>

#include <objidl.h>
#include <ole2.h>

namespace Ole {

HRESULT Initialize() noexcept; // OleInitialize(nullptr)
void Uninitialize() noexcept;  // OleUninitialize
HRESULT RegisterDragDrop(HWND window, IDropTarget* target) noexcept;
HRESULT RevokeDragDrop(HWND window) noexcept;
void ReleaseStgMedium(STGMEDIUM* medium) noexcept;
HRESULT CreateInstance(REFCLSID type, DWORD context, REFIID interfaceId,
                       void** object) noexcept; // CoCreateInstance, not aggregated
BSTR AllocString(const OLECHAR* text) noexcept; // SysAllocString

} // namespace Ole
