#pragma once
// Text between the program's wide strings and the system's ANSI code page,
// for the window's own texts and typed keys. The encoder's command line and
// messages are converted by the encoder link.

#include <string>

// ANSI text as wide text.
std::wstring FromAnsi(const std::string& text);

// The ANSI bytes of one typed character: its code, or the code page's
// substitute where it has none.
std::string AnsiBytesOf(wchar_t character);
