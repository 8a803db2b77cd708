#pragma once
// Text between the program's wide strings and a code page (CP_ACP for the
// system's ANSI one): the window's own texts and typed keys, the encoder's
// command line and what it writes. The rules that need no Windows (where a
// text may be cut, how it goes in exactly) are in text/AnsiCodePage.

#include "text/AnsiCodePage.h"

#include <windows.h>

#include <cstddef>
#include <string>

// ANSI text as wide text.
std::wstring FromAnsi(const std::string& text);

// The ANSI bytes of one typed character: its code, or the code page's
// substitute where it has none.
std::string AnsiBytesOf(wchar_t character);

// How a code page builds its characters: UTF-8, or the lead bytes of its
// double-byte characters (none for a single-byte one).
CodePageLayout LayoutOfCodePage(UINT codePage);

// Converts `pendingBytes` followed by `bytes` from the code page to wide text.
// A character cut off at the end stays in `pendingBytes` for the next call,
// so no character is ever split between two reads.
std::wstring DecodeReceived(UINT codePage, const CodePageLayout& layout, std::string& pendingBytes,
                            const char* bytes, std::size_t size);
// The same into `text`, replacing what it held and reusing its memory.
void DecodeReceived(UINT codePage, const CodePageLayout& layout, std::string& pendingBytes,
                    const char* bytes, std::size_t size, std::wstring& text);

// The form of `text` in the code page, or false if a character has no exact
// counterpart there: a best-fit substitute would name another file or change
// the arguments.
bool ToAnsi(UINT codePage, const std::wstring& text, std::string& ansi);
