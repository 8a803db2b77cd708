#pragma once
// The two check items that the main window adds to its system menu, above
// Close: the encoder's priority and its pause. Their commands arrive as
// WM_SYSCOMMAND, whose low four bits Windows keeps for itself, so the ids are
// multiples of 16, below the system's own from 0xF000.

constexpr unsigned kLowPriorityCommand = 0x0010;
constexpr unsigned kPauseCommand = 0x0020;

constexpr wchar_t kLowPriorityItem[] = L"Low priority";
constexpr wchar_t kPauseItem[] = L"Pause";
