#pragma once
// Text between the program's wide strings and the system's ANSI code page, in
// which the encoder reads its command line and writes its messages.

#include <string>

// The ANSI form of `text`, or false if a character has no exact counterpart:
// a best-fit substitute would name another file or change the arguments.
bool ToAnsi(const std::wstring& text, std::string& ansi);

// ANSI text as wide text.
std::wstring FromAnsi(const std::string& text);

// The ANSI bytes of one typed character: its code, or the code page's
// substitute where it has none.
std::string AnsiBytesOf(wchar_t character);
