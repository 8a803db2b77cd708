#pragma once
// The main window's timers. Each is the window's own (WM_TIMER to it), so a
// modal box's loop dispatches them as the run's waits do.

#include <windows.h>

constexpr UINT_PTR tmrStartEncode = 1; // one-shot
constexpr UINT kStartDelayMs = 100;
// One-shot, after the session's query: long enough for the WM_ENDSESSION
// that follows an end that every program allowed.
constexpr UINT_PTR kSessionQueryTimer = 2;
constexpr UINT kSessionQueryDelayMs = 5000;
// While a box is open during a run: each firing takes what the pipe holds,
// up to EncoderLink::kDrainedPerCall.
constexpr UINT_PTR kDrainPipeTimer = 3;
constexpr UINT kDrainPipeMs = 50;
