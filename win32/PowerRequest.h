#pragma once
// Keeps the system (not the display) awake for as long as it is held. Where
// Windows has power requests (Windows 7 on), a request whose reason shows in
// `powercfg /requests`; where it has none, or refuses one, the execution state
// of the thread that takes it, which must then also release it. The functions
// are looked up at run time, so the program imports nothing new.

#include "win32/ScopedWin32.h"

#include <windows.h>

#include <string>

class PowerRequest {
  public:
    enum class Means { None, PowerRequest, ExecutionState };

    PowerRequest() = default;
    ~PowerRequest() { Release(); }
    PowerRequest(const PowerRequest&) = delete;
    PowerRequest& operator=(const PowerRequest&) = delete;

    // Holds the system awake, with `reason` where the system can show one; a
    // request held already is given back first. What holds it now.
    Means Take(const std::wstring& reason) noexcept;
    void Release() noexcept;

  private:
    friend struct SystemHoldsAccess; // the tests' look at what is held

    bool TakePowerRequest(const std::wstring& reason) noexcept;

    Means held_ = Means::None;
    AutoCloseHandle request_;
};
